#pragma once
// Colliders: the collision shapes of game objects.
//
// - A collider with a Rigidbody on its object or on a parent (the nearest one, objects active in the hierarchy)
//   is part of that body: several colliders under one body form one compound shape. Without a body a collider
//   is static.
// - A trigger (isTrigger) takes part in no collision response; it reports OnTriggerEnter / OnTriggerExit when
//   another collider starts / stops overlapping it (to the behaviours of both sides). Two triggers do not
//   report each other; a trigger and a static collider only when one of them moves with a body.
// - Disabling a collider (SetEnabled(false)) or deactivating its object takes it out of the world.
// - The collider's layer is its game object's layer. For the collision matrix a body uses its own object's
//   layer for all its colliders; ray casts test the layer of the collider that was hit.
// - Sizes scale with the transform's lossy scale (absolute values; a sphere takes the largest axis).
#include <memory>

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"
#include "platform/physics/MeshData.h"
#include "platform/physics/PhysicMaterial.h"

class btCollisionShape;

namespace engine {

class Rigidbody;
namespace physics_detail {
class World;
struct ColliderState;
}  // namespace physics_detail

class Collider : public Behaviour {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    std::shared_ptr<PhysicMaterial> sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<PhysicMaterial> material);

    // The body this collider belongs to, or nullptr when it is static (or not in the world).
    Rigidbody* attachedRigidbody() const;

    // The point of the collider closest to `point` (world space); `point` itself when it lies inside.
    Vector3 ClosestPoint(const Vector3& point) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Call after a change of the shape's parameters.
    void ShapeChanged();
    // A new Bullet shape for the given lossy scale, in the collider's own frame (centre offset included by
    // the caller through localCenter()).
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const = 0;
    // Centre offset in the object's local space.
    virtual Vector3 localCenter() const { return Vector3::zero(); }
    // Volume at the given scale (weights the default centre of mass of a compound).
    virtual float Volume(const Vector3& scale) const = 0;

private:
    friend class physics_detail::World;
    friend struct PhysicsRegistration;
    bool isTrigger_ = false;
    std::shared_ptr<PhysicMaterial> material_;
    std::unique_ptr<physics_detail::ColliderState> state_;
};

class BoxCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);
    const Vector3& size() const { return size_; }
    void SetSize(const Vector3& s);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 localCenter() const override { return center_; }
    float Volume(const Vector3& scale) const override;

private:
    friend struct PhysicsRegistration;
    Vector3 center_ = Vector3::zero();
    Vector3 size_ = Vector3::one();
};

class SphereCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 localCenter() const override { return center_; }
    float Volume(const Vector3& scale) const override;

private:
    friend struct PhysicsRegistration;
    Vector3 center_ = Vector3::zero();
    float radius_ = 0.5f;
};

// A capsule along one local axis (direction 0 = x, 1 = y, 2 = z); height is the full length, end caps included.
class CapsuleCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; }
    void SetDirection(int axis);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 localCenter() const override { return center_; }
    float Volume(const Vector3& scale) const override;

private:
    friend struct PhysicsRegistration;
    Vector3 center_ = Vector3::zero();
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A mesh: convex (the hull of its positions; may be on a moving body) or a triangle mesh (for static
// geometry and kinematic bodies; on a dynamic body it should be the body's only collider).
class MeshCollider final : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    const std::shared_ptr<const PhysicsMeshData>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<const PhysicsMeshData> mesh);
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    float Volume(const Vector3& scale) const override;

private:
    friend struct PhysicsRegistration;
    std::shared_ptr<const PhysicsMeshData> mesh_;
    bool convex_ = false;
};

}  // namespace engine
