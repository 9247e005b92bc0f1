/*
 * Turns collider settings into Bullet shapes and tells the physics World when they change.
 * Enabling registers a collider with the World; disabling or destroying it takes it out. Setters
 * of shape parameters go through ShapeChanged(), which only marks work, so a new shape comes from
 * a later BuildShape() call. Each BuildShape() has a matching Volume() for the same scale, and
 * both count on scale components that are not negative. Triangle meshes share one tree per mesh,
 * kept alive by the shapes that use it.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/io/Log.h"
#include "platform/physics/detail/World.h"

namespace engine {

using physics_detail::ColliderState;
using physics_detail::ToBt;
using physics_detail::World;

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}
Collider::~Collider() {
    // A collider may outlive the World at shutdown, so existence is tested before Get() is called.
    if (state_ && state_->registered && World::exists()) World::Get().Unregister(this);
}

void Collider::OnEnable() { World::Get().Register(this); }
void Collider::OnDisable() {
    if (World::exists()) World::Get().Unregister(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    if (state_->registered) World::Get().MarkStructure();
}

// Friction and restitution are written straight into the live collision objects, so no shape is
// rebuilt. The numbers are read at this moment: editing the material's fields later does not pass
// through here.
void Collider::SetSharedMaterial(std::shared_ptr<PhysicMaterial> material) {
    material_ = std::move(material);
    auto apply = [this](btCollisionObject* o) {
        o->setFriction(material_ ? material_->friction : 0.6f);
        o->setRestitution(material_ ? material_->bounciness : 0.0f);
    };
    if (state_->object) apply(state_->object.get());
    for (auto& tile : state_->tiles) apply(tile->object.get());
}

Rigidbody* Collider::attachedRigidbody() const { return state_->owner; }

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    // Outside the world there is no shape to measure against, so the query point comes back
    // unchanged.
    if (!state_->registered || !World::exists()) return point;
    World& w = World::Get();
    w.Sync();
    return w.ClosestPoint(*this, point);
}

// The dirty flag is set even while unregistered, so the change is not lost. Once registered, a
// collider with an owner must also mark that body's compound, because its shape is one part of it.
void Collider::ShapeChanged() {
    state_->shapeDirty = true;
    if (state_->registered) {
        if (state_->owner) World::Get().MarkCompoundDirty(*state_->owner);
        World::Get().MarkStructure();
    }
}

// --- box ----------------------------------------------------------------------------------------------------------

void BoxCollider::SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
void BoxCollider::SetSize(const Vector3& s) { size_ = s; ShapeChanged(); }

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale) const {
    Vector3 half = Vector3::Scale(Vector3(std::fabs(size_.x), std::fabs(size_.y), std::fabs(size_.z)), scale) * 0.5f;
    // A floor of 1e-4 per half extent keeps a flat box from degenerating. Size (2, -1, 0) at scale
    // 1 gives half extents (1, 0.5, 0.0001), and the margin below then shrinks to 0.0001.
    half = Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f));
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // Keep the collision margin inside small boxes.
    float m = std::min({half.x, half.y, half.z, 0.04f});
    box->setMargin(m);
    return box;
}

float BoxCollider::Volume(const Vector3& scale) const {
    Vector3 s = Vector3::Scale(size_, scale);
    return std::fabs(s.x * s.y * s.z);
}

// --- sphere -------------------------------------------------------------------------------------------------------

void SphereCollider::SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
void SphereCollider::SetRadius(float r) { radius_ = r; ShapeChanged(); }

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale) const {
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
    float s = std::max({scale.x, scale.y, scale.z});
    return std::make_unique<btSphereShape>(std::max(std::fabs(radius_) * s, 1e-4f));
}

float SphereCollider::Volume(const Vector3& scale) const {
    float r = std::fabs(radius_) * std::max({scale.x, scale.y, scale.z});
    return 4.0f / 3.0f * SIMD_PI * r * r * r;
}

// --- capsule ------------------------------------------------------------------------------------------------------

void CapsuleCollider::SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
void CapsuleCollider::SetRadius(float r) { radius_ = r; ShapeChanged(); }
void CapsuleCollider::SetHeight(float h) { height_ = h; ShapeChanged(); }
// Out-of-range axes are clamped, not rejected: -1 becomes 0 (x) and 5 becomes 2 (z).
void CapsuleCollider::SetDirection(int axis) { direction_ = std::clamp(axis, 0, 2); ShapeChanged(); }

namespace {
// Splits the full height into two caps and a cylinder, the form Bullet's capsules take. With
// direction 1, radius 0.5, height 2 and scale (1, 3, 2), the radius is 0.5 * 2 = 1, the height 2 *
// 3 = 6 and the cylinder 6 - 2 = 4. A height below the diameter leaves cylinder 0, a plain sphere.
void CapsuleDims(const CapsuleCollider& c, const Vector3& scale, float& radius, float& cylinder) {
    int d = c.direction();
    float along = d == 0 ? scale.x : (d == 1 ? scale.y : scale.z);
    float across = d == 0 ? std::max(scale.y, scale.z) : (d == 1 ? std::max(scale.x, scale.z)
                                                                  : std::max(scale.x, scale.y));
    radius = std::max(std::fabs(c.radius()) * across, 1e-4f);
    float height = std::fabs(c.height()) * along;
    cylinder = std::max(height - 2.0f * radius, 0.0f);
}
}  // namespace

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vector3& scale) const {
    float r, h;
    CapsuleDims(*this, scale, r, h);
    if (direction_ == 0) return std::make_unique<btCapsuleShapeX>(r, h);
    if (direction_ == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
    return std::make_unique<btCapsuleShape>(r, h);
}

float CapsuleCollider::Volume(const Vector3& scale) const {
    float r, h;
    CapsuleDims(*this, scale, r, h);
    // Cylinder plus the two caps, which together make one sphere, with pi * r * r factored out.
    return SIMD_PI * r * r * (h + 4.0f / 3.0f * r);
}

// --- mesh ---------------------------------------------------------------------------------------------------------

namespace {

// One triangle tree per mesh, shared by every collider of that mesh.
struct MeshTree {
    // The index array below stores raw pointers into this mesh's vectors, so the mesh must live as
    // long as the tree. Members are destroyed in reverse order: bvh, array, then mesh.
    std::shared_ptr<const PhysicsMeshData> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

std::shared_ptr<MeshTree> TreeFor(const std::shared_ptr<const PhysicsMeshData>& mesh) {
    // Weak pointers let a tree die with its last shape. A live tree holds its mesh, so that mesh's
    // address cannot be reused as a key meanwhile; expired entries are swept before each lookup.
    static std::map<const PhysicsMeshData*, std::weak_ptr<MeshTree>> cache;
    for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
    if (auto it = cache.find(mesh.get()); it != cache.end())
        if (auto t = it->second.lock()) return t;
    auto tree = std::make_shared<MeshTree>();
    tree->mesh = mesh;
    btIndexedMesh part;
    // Integer division drops an incomplete last triangle: 8 indices make 2 triangles.
    part.m_numTriangles = int(mesh->indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
    part.m_numVertices = int(mesh->positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->positions.data());
    // Bullet reads three floats at the start of each stride, so Vector3 must begin with x, y and z
    // as consecutive floats.
    part.m_vertexStride = sizeof(Vector3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    tree->array = std::make_unique<btTriangleIndexVertexArray>();
    tree->array->addIndexedMesh(part, PHY_INTEGER);
    tree->bvh = std::make_unique<btBvhTriangleMeshShape>(tree->array.get(), true, true);
    cache[mesh.get()] = tree;
    return tree;
}

class ScaledMeshShape final : public btScaledBvhTriangleMeshShape {
public:
    // The base class is initialised first, so it reads the bvh pointer before the tree is moved
    // into tree_. The base keeps only that raw pointer; tree_ holds the ownership.
    ScaledMeshShape(std::shared_ptr<MeshTree> tree, const btVector3& scale)
        : btScaledBvhTriangleMeshShape(tree->bvh.get(), scale), tree_(std::move(tree)) {}

private:
    std::shared_ptr<MeshTree> tree_;
};

// Checks every index against the position count, since Bullet follows the indices without checking
// them.
bool MeshUsable(const PhysicsMeshData* m) {
    if (!m || m->positions.empty() || m->indices.size() < 3) return false;
    for (std::uint32_t i : m->indices)
        if (i >= m->positions.size()) return false;
    return true;
}

}  // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<const PhysicsMeshData> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale) const {
    if (convex_) {
        if (!mesh_ || mesh_->positions.empty()) return nullptr;
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding-box update, which is then done once after the loop
        // instead of for each point. A hull needs positions only; the indices are ignored.
        for (const Vector3& p : mesh_->positions) hull->addPoint(ToBt(p), false);
        hull->recalcLocalAabb();
        hull->setLocalScaling(ToBt(scale));
        hull->optimizeConvexHull();
        return hull;
    }
    if (!MeshUsable(mesh_.get())) {
        // A collider with no mesh assigned returns null quietly; only a mesh that is present but
        // unusable is logged.
        if (mesh_) Log::Errorf("MeshCollider '{}': the mesh has no triangles or an index out of range", name());
        return nullptr;
    }
    return std::make_unique<ScaledMeshShape>(TreeFor(mesh_), ToBt(scale));
}

// Uses the scaled bounding box as an estimate, for hulls and triangle meshes alike. Positions
// spanning (-1, 0, 0) to (1, 2, 3) at scale 1 give 2 * 2 * 3 = 12.
float MeshCollider::Volume(const Vector3& scale) const {
    if (!mesh_ || mesh_->positions.empty()) return 0.0f;
    Vector3 lo = mesh_->positions.front(), hi = lo;
    for (const Vector3& p : mesh_->positions) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    Vector3 s = Vector3::Scale(hi - lo, scale);
    return std::fabs(s.x * s.y * s.z);
}

}  // namespace engine
