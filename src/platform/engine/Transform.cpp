/*
 * Keeps the object hierarchy and computes world poses on demand. Setters store a local pose, take
 * a new stamp and flag the subtree's caches; the getters then call UpdateWorld, which brings the
 * parents up to date first and combines them with the local pose. World setters convert through
 * the parent and end in the local ones. Scene roots have no parent transform, so their order lives
 * in the scene's root list, and reparenting has to keep that list, the child lists and the parent
 * pointers in step.
 */
#include "platform/engine/Transform.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"

namespace engine {

namespace {

// Change stamps of every transform come from one counter, so the largest stamp on a transform's way up to the
// root grows with any change above it (a new parent brings a new stamp of its own). 64 bits do not wrap.
std::atomic<std::uint64_t> changeCounter{0};

// fetch_add returns the old value, so the first stamp is 1 and the initial worldStamp_ of 0
// matches no stamp handed out. Relaxed order is enough: only the number itself has to be unique
// and growing, and no other data is published through it.
std::uint64_t NextStamp() { return changeCounter.fetch_add(1, std::memory_order_relaxed) + 1; }

// Bit for bit: -0 and +0 differ (they give other results), a NaN equals the same NaN.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(const Vector3& a, const Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

}  // namespace

Transform::Transform() : stamp_(NextStamp()) {}
Transform::~Transform() = default;

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[std::size_t(index)];
}

// A child is looked up in its parent's list, a root in its scene's root list. An object without a
// scene reports 0.
int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    std::vector<Transform*> roots;
    if (parent_) {
        list = &parent_->children_;
    } else {
        GameObject* go = gameObject();
        if (!go || !go->scene()) return 0;
        const auto& r = Internal::Roots(*go->scene());
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == go) return int(i);
        return 0;
    }
    auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? 0 : int(it - list->begin());
}

namespace {
template <class T>
void MoveTo(std::vector<T*>& v, T* item, int index) {
    // The index counts positions after the item has been taken out. Moving A to 1 in [A, B, C]
    // first leaves [B, C] and then gives [B, A, C]. An index outside the list is clamped to its
    // ends, and an item that is not in the list changes nothing.
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    v.erase(it);
    if (index < 0) index = 0;
    if (index > int(v.size())) index = int(v.size());
    v.insert(v.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        MoveTo(parent_->children_, this, index);
    } else if (GameObject* go = gameObject(); go && go->scene()) {
        MoveTo(Internal::Roots(*go->scene()), go, index);
    }
}

// The huge index is clamped by MoveTo to the end of whichever list applies, so the list's size
// need not be known here.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Walks down one name at a time and takes the first live child that matches. It does not go back:
// with two children called "A", "A/B" looks for B under the first only. Empty parts are skipped,
// so "A//B" equals "A/B", and a path with no names at all gives nullptr, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name() == part && !c->destroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// A transform counts as a child of itself; SetParent relies on this to refuse both itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform* ancestor) const {
    if (!ancestor) return false;
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::RemoveChild(Transform* child) { std::erase(children_, child); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    GameObject* go = gameObject();
    if (go->destroyed()) {
        // It goes with the hierarchy it was destroyed in (moving it out would skip its hooks or free it twice).
        Log::Errorf("SetParent: '{}' is destroyed and stays where it is", go->name());
        return;
    }
    if (parent && parent->IsChildOf(this)) {
        Log::Errorf("SetParent: '{}' cannot become a child of itself or of its own descendant", go->name());
        return;
    }
    if (parent && parent->destroyed()) {
        Log::Errorf("SetParent: the new parent of '{}' is destroyed", go->name());
        return;
    }
    Vector3 worldPos, worldScale;
    Quaternion worldRot;
    // The world pose must be read before the unlinking below, because these getters still go
    // through the old parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    // Unlink.
    if (parent_) {
        parent_->RemoveChild(this);
    } else if (go->scene()) {
        // A root is listed by its scene, so it has to leave that list before it hangs under a
        // parent; otherwise it would be reachable twice.
        std::erase(Internal::Roots(*go->scene()), go);
    }
    parent_ = parent;
    // Link; an object follows its new parent's scene.
    if (parent_) {
        // The object becomes the last sibling under its new parent.
        parent_->children_.push_back(this);
        GameObject* pgo = parent_->gameObject();
        if (pgo->scene() && pgo->scene() != go->scene()) {
            if (go->scene()) {
                Internal::MoveSubtreeToScene(*go, *pgo->scene());
            }
        }
    } else if (go->scene()) {
        Internal::Roots(*go->scene()).push_back(go);
    }
    if (worldPositionStays) {
        if (parent_) {
            // The fields are written directly, without the setters, because MarkDirty below stamps
            // and flags everything once at the end.
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = Quaternion::Normalize(Quaternion::Inverse(parent_->rotation()) * worldRot);
            Vector3 ps = parent_->lossyScale();
            // Divides out the parent's scale per axis: a world scale of 6 under a parent scale of
            // 2 gives 3. An axis on which the parent's scale is 0 gets 0, which avoids a division
            // by zero.
            localScale_ = {ps.x != 0.0f ? worldScale.x / ps.x : 0.0f, ps.y != 0.0f ? worldScale.y / ps.y : 0.0f,
                           ps.z != 0.0f ? worldScale.z / ps.z : 0.0f};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even when the local pose was kept, since the same local pose under another parent
    // gives another world pose.
    MarkDirty();
    // Active state also depends on the parents, so it is worked out again after the move. A root
    // has nothing above it that could switch it off and passes true.
    if (go->scene()) Runtime::RefreshActive(*go, parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

std::uint32_t Transform::version() const {
    // A clean world pose means nothing on the way up changed since it was computed.
    std::uint64_t v = worldStamp_;
    // Finds the stamp that UpdateWorld would store, without computing any matrix. With an own
    // stamp of 5, a parent's of 9 and a root's of 2, the result is 9.
    if (worldDirty_) {
        v = stamp_;
        for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->stamp_);
    }
    // Callers compare for equality: the low bits of a growing 64-bit stamp repeat only after 2^32 changes.
    return static_cast<std::uint32_t>(v);
}

void Transform::InvalidateWorld() {
    // A dirty transform's subtree is dirty already: UpdateWorld cleans the parents before a child.
    if (worldDirty_) return;
    worldDirty_ = true;
    inverseDirty_ = true;
    for (Transform* c : children_) c->InvalidateWorld();
}

// Only this transform gets a new stamp. Descendants need none, because version() takes the largest
// stamp on their way up and so sees this one.
void Transform::PoseChanged() {
    stamp_ = NextStamp();
    InvalidateWorld();
}

void Transform::MarkDirty() {
    stamp_ = NextStamp();
    worldDirty_ = true;
    inverseDirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(const Vector3& p) {
    // Returning before the stamp keeps version() unchanged, so a caller that writes the same pose
    // again does not look like a move.
    if (SameBits(p, localPosition_)) return;
    localPosition_ = p;
    PoseChanged();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalized before the comparison, because the stored rotation is normalized too; the raw
    // input could differ from it while meaning the same rotation.
    const Quaternion n = Quaternion::Normalize(q);
    if (SameBits(n, localRotation_)) return;
    localRotation_ = n;
    PoseChanged();
}
void Transform::SetLocalScale(const Vector3& s) {
    if (SameBits(s, localScale_)) return;
    localScale_ = s;
    PoseChanged();
}
// Changes both parts under one stamp and one pass over the subtree.
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    const Quaternion n = Quaternion::Normalize(q);
    if (SameBits(p, localPosition_) && SameBits(n, localRotation_)) return;
    localPosition_ = p;
    localRotation_ = n;
    PoseChanged();
}

void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // The parent must be clean before its matrix, rotation and stamp are read. The recursion
        // ends at the first clean ancestor or at the root.
        parent_->UpdateWorld();
        // The parent's matrix stands on the left, so a point passes through the local pose first.
        // A child at local x 1 under an unrotated parent at x 10 with scale 2 ends up at 10 + 2 *
        // 1 = 12.
        localToWorld_ = parent_->localToWorld_ * local;
        worldRotation_ = Quaternion::Normalize(parent_->worldRotation_ * localRotation_);
        worldStamp_ = std::max(stamp_, parent_->worldStamp_);
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
        worldStamp_ = stamp_;
    }
    // inverseDirty_ stays set: the inverse is left to worldToLocalMatrix, so poses whose inverse
    // is not asked for do not pay for it.
    worldDirty_ = false;
}

Vector3 Transform::position() const {
    UpdateWorld();
    return localToWorld_.GetPosition();
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vector3 Transform::lossyScale() const {
    UpdateWorld();
    // Undo the world rotation; the diagonal of what remains is the scale along the object's own axes. Only the
    // diagonal of the product is formed, term by term as the full product would.
    const Matrix4x4 invRot = Matrix4x4::Rotate(Quaternion::Inverse(worldRotation_));
    auto diagonal = [&](int i) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += invRot(i, k) * localToWorld_(k, i);
        return s;
    };
    return {diagonal(0), diagonal(1), diagonal(2)};
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return localToWorld_;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
    UpdateWorld();
    if (inverseDirty_) {
        worldToLocal_ = localToWorld_.inverse();
        inverseDirty_ = false;
    }
    return worldToLocal_;
}

// Goes through the parent's inverse matrix: under an unrotated parent at x 10 with scale 2, world
// x 14 is stored as local x 2.
void Transform::SetPosition(const Vector3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (parent_) SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), Quaternion::Inverse(parent_->rotation()) * q);
    else SetLocalPositionAndRotation(p, q);
}

// In the object's own space the offset is turned by its rotation but not scaled, so the distance
// moved is in world units.
void Transform::Translate(const Vector3& t, Space relativeTo) {
    if (relativeTo == Space::World) SetPosition(position() + t);
    else SetPosition(position() + TransformDirection(t));
}

void Transform::Translate(const Vector3& t, const Transform& relativeTo) {
    SetPosition(position() + relativeTo.TransformDirection(t));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    Quaternion e = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes, on the left about the world's;
    // swapping the factors would swap the two meanings.
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * e);
    else SetRotation(e * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

// Swings the offset from the point and turns the object by the same rotation. Half a turn about
// the up axis through the origin takes (2, 0, 0) to (-2, 0, 0).
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    Vector3 p = position();
    SetPositionAndRotation(point + q * (p - point), q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 f = worldPosition - position();
    // The limit is on the squared length, so a target nearer than about 0.000001 units gives no
    // usable direction and the rotation is kept.
    if (f.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(f, worldUp));
}

}  // namespace engine
