#pragma once
// Transform: position, rotation and scale of a game object, and its place in the hierarchy.
//
// The world pose is derived from the local pose and the parents' world matrices; it is cached and recomputed
// only when asked for after a change (dirty flags: a dirty transform's descendants are all dirty too, so marking
// stops at the first one already marked). Setting the pose a transform already has changes nothing.
// version() grows whenever the world pose of this transform may have changed (its own local pose, a parent's, or
// its parent), so another layer (physics) can tell cheaply whether game code moved it since it last looked.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform();
    ~Transform() override;

    // --- hierarchy ----------------------------------------------------------------------------------------------
    Transform* parent() const { return parent_; }
    Transform* root() const;
    int childCount() const { return int(children_.size()); }
    // nullptr when out of range.
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Child by path of names separated by '/' ("Chassis/C"); inactive children are found too. nullptr if none.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    // worldPositionStays keeps the world pose (the local pose is recomputed); else the local pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void DetachChildren();

    // --- local pose ---------------------------------------------------------------------------------------------
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // --- world pose ---------------------------------------------------------------------------------------------
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    // World scale as far as a vector can express it (exact without skew).
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    const Matrix4x4& localToWorldMatrix() const;
    const Matrix4x4& worldToLocalMatrix() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }
    void SetUp(const Vector3& u) { SetRotation(Quaternion::FromToRotation(Vector3::up(), u)); }
    void SetRight(const Vector3& r) { SetRotation(Quaternion::FromToRotation(Vector3::right(), r)); }

    // --- conversions -----------------------------------------------------------------------------------------------
    // Point: position, rotation and scale. Direction: rotation only. Vector: rotation and scale.
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

    // --- motion ---------------------------------------------------------------------------------------------------
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Translate(const Vector3& translation, const Transform& relativeTo);
    // Euler angles in degrees (z, then x, then y).
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    // Grows every time the world pose may have changed: the latest change stamp on the way up to the root.
    std::uint32_t version() const;

private:
    friend class Runtime;
    friend class GameObject;
    friend struct Internal;
    void PoseChanged();  // the local pose or the parent changed: a new stamp, and the world caches below
    void MarkDirty();    // every world cache of the subtree, whatever its flags say (hierarchies linked directly)
    void InvalidateWorld();
    void UpdateWorld() const;
    void RemoveChild(Transform* child);

    Vector3 localPosition_ = Vector3::zero();
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint64_t stamp_;  // when the local pose or the parent last changed (one counter for every transform)

    mutable std::uint64_t worldStamp_ = 0;  // the largest stamp up to the root, as of the last UpdateWorld
    mutable bool worldDirty_ = true;
    mutable bool inverseDirty_ = true;
    mutable Matrix4x4 localToWorld_;
    mutable Matrix4x4 worldToLocal_;
    mutable Quaternion worldRotation_;
};

}  // namespace engine
