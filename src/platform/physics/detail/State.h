#pragma once
// The state the physics world keeps for each component, the user data of the Bullet objects, and the small
// conversions every part of the world shares. Internal to the physics layer.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"

namespace engine::physics_detail {

enum class ActorKind : std::uint8_t { Body, Static, Trigger };

// The user pointer of every Bullet collision object of the world.
struct Actor {
    ActorKind kind = ActorKind::Static;
    Rigidbody* body = nullptr;      // Body: the owner; Trigger: the body it moves with (or nullptr)
    Collider* collider = nullptr;   // Static / Trigger: the owner
    int layer = 0;
};

enum class ColliderRole : std::uint8_t { None, Child, Static, Trigger };

// One tile of a large static triangle mesh: the triangles near each other, a collision object of their own with
// tight bounds (StaticTiles.cpp). The shape's user pointer is the tile.
struct MeshTile {
    std::vector<int> triangles;  // the mesh's index of each triangle of the tile
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    std::unique_ptr<btScaledBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> object;
};

// The tiles of a static triangle mesh shape about tileSize apart in the world, or none when it lies within one
// tile, fills most of its bounds or cannot be read (it then stays one object).
std::vector<std::unique_ptr<MeshTile>> SplitStaticMesh(const btCollisionShape& shape, float tileSize);
// A triangle index reported for a tile's object, as the index in its whole mesh (others pass unchanged).
int MeshTriangleOf(const btCollisionObject& object, int triangle);

struct ColliderState {
    std::unique_ptr<btCollisionShape> shape;
    Vector3 shapeScale = Vector3::one();
    bool shapeDirty = true;
    ColliderRole role = ColliderRole::None;
    Rigidbody* owner = nullptr;  // Child: the compound's body; Trigger: the body it moves with
    int childIndex = -1;
    btTransform childTransform = btTransform::getIdentity();  // Child: in the body's frame
    std::unique_ptr<btCollisionObject> object;  // Static / Trigger: the pose (and the world's object, untiled)
    std::vector<std::unique_ptr<MeshTile>> tiles;  // Static: a large mesh's objects in the world, in place of object
    Actor actor;
    std::uint32_t seenVersion = 0;
    bool registered = false;
};

struct BodyState {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> children;
    btVector3 com{0, 0, 0};   // centre of mass in the body frame (object pose without scale)
    Actor actor;
    std::uint32_t seenVersion = 0;
    bool registered = false;
    bool inWorld = false;
    bool compoundDirty = true;
    // Velocities and centre of mass before the current step (for contact relative velocities).
    btVector3 preLin{0, 0, 0}, preAng{0, 0, 0}, preCom{0, 0, 0};
    bool hasPre = false;
    int wheelCount = 0;
    // Fell below every static collider by World::kFallDepth and was taken out of the simulation (World.cpp).
    bool fellOut = false;
    // What the wheels' static shares were taken for (see World::StaticShares).
    std::uint32_t shareStamp = 0;
    float shareWeight = -1.0f;
    btVector3 shareCom{0, 0, 0};
};

struct JointState {
    std::unique_ptr<btTypedConstraint> constraint;
    Rigidbody* a = nullptr;
    Rigidbody* b = nullptr;
    bool dirty = true;
    bool registered = false;
    // Hinge: angle reading.
    btQuaternion relRest = btQuaternion::getIdentity();
    btVector3 axisA{1, 0, 0};
};

// The collision objects a static or trigger collider has in the world: its tiles, or its one object.
template <class F>
void ForEachWorldObject(ColliderState& s, F&& f) {
    if (!s.tiles.empty()) {
        for (auto& t : s.tiles) f(t->object.get());
    } else if (s.object) {
        f(s.object.get());
    }
}

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(float(q.x()), float(q.y()), float(q.z()), float(q.w()));
}

inline Actor* ActorOf(const btCollisionObject* o) {
    return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr;
}

// Material values of a collider; a collider without a material counts as friction 0.6, bounciness 0.
inline float MaterialFriction(const Collider* c) {
    auto m = c ? c->sharedMaterial() : nullptr;
    return m ? m->friction : 0.6f;
}
inline float MaterialBounciness(const Collider* c) {
    auto m = c ? c->sharedMaterial() : nullptr;
    return m ? m->bounciness : 0.0f;
}

// World pose of a collider's centre (rotation and position, no scale).
inline btTransform PoseOf(const Transform& t, const Vector3& localCenter) {
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(localCenter)));
}

inline Vector3 AbsScale(const Vector3& s) { return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)); }

}  // namespace engine::physics_detail
