#pragma once
// The physics world behind the components: one Bullet discrete dynamics world, the bookkeeping of bodies,
// colliders, wheels and joints, the transform sync, the contact tracking and the queries. Internal to the
// physics layer.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Backends.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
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

struct ColliderState {
    std::unique_ptr<btCollisionShape> shape;
    Vector3 shapeScale = Vector3::one();
    bool shapeDirty = true;
    ColliderRole role = ColliderRole::None;
    Rigidbody* owner = nullptr;  // Child: the compound's body; Trigger: the body it moves with
    int childIndex = -1;
    btTransform childTransform = btTransform::getIdentity();  // Child: in the body's frame
    std::unique_ptr<btCollisionObject> object;  // Static / Trigger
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

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(float(q.x()), float(q.y()), float(q.z()), float(q.w()));
}

struct TouchEntry;

class World final : public PhysicsHooks {
public:
    static World& Get();
    static bool exists();

    // PhysicsHooks
    void Step(float dt) override;
    void DispatchContacts() override;

    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* rb);
    void Unregister(Rigidbody* rb);
    void Register(WheelCollider* w);
    void Unregister(WheelCollider* w);
    void Register(Joint* j);
    void Unregister(Joint* j);
    void MarkStructure() { structureDirty_ = true; }
    void EnsureInstalled();

    // Takes in structural changes and transforms written by game code.
    void Sync();
    // Only the structural part (components added, removed, enabled, reshaped).
    void SyncStructure() {
        if (structureDirty_) RebuildStructure();
    }

    // Body property changes.
    void ApplyBodyProperties(Rigidbody& rb);
    void MarkCompoundDirty(Rigidbody& rb);
    btRigidBody* BtBody(const Rigidbody& rb) const;

    // Layers.
    void SetIgnoreLayerCollision(int a, int b, bool ignore);
    bool Collides(int a, int b) const { return (collideMask_[a & 31] >> (b & 31)) & 1u; }
    std::int32_t CollisionMask(int layer) const { return std::int32_t(collideMask_[layer & 31]); }
    bool PairAllowed(const Actor& a, const Actor& b) const;

    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& g);
    bool queriesHitTriggers = true;

    // Queries.
    struct QueryFilter {
        std::int32_t layerMask = -1;
        bool hitTriggers = true;
        const Rigidbody* ignoreBody = nullptr;
    };
    bool RaycastClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RaycastHit* hit,
                        float length);
    void RaycastAll(const btVector3& from, const btVector3& to, const QueryFilter& f, float length,
                    std::vector<RaycastHit>& out);
    bool SphereCast(const btVector3& from, const btVector3& to, float radius, const QueryFilter& f,
                    RaycastHit* hit, float length);

    // Collider helpers.
    Collider* ColliderOf(const Actor& a, int childIndex) const;
    bool WorldTransformOf(const Collider& c, btTransform& out) const;
    bool ContainsPoint(const Collider& c, const btVector3& p) const;
    bool IsTriangleMesh(const Collider& c) const { return c.state_->shape && !c.state_->shape->isConvex(); }
    Vector3 ClosestPoint(const Collider& c, const Vector3& p) const;
    float HingeAngle(const Joint& j) const;
    float SprungMass(const WheelCollider& w) const {
        if (!w.body_) return 0.0f;
        int n = w.body_->state_->wheelCount;
        return w.body_->mass_ / float(n > 0 ? n : 1);
    }

    btDiscreteDynamicsWorld& dynamics() { return *world_; }

private:
    World();
    ~World() override;

    void RebuildStructure();
    void DetachCollider(Collider& c);
    void AttachCollider(Collider& c, ColliderRole role, Rigidbody* owner);
    void RebuildCompound(Rigidbody& rb);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BuildJoint(Joint& j);
    void RemoveJoint(Joint& j);
    void RemoveJointsOf(Rigidbody& rb);
    Rigidbody* FindBody(const Collider& c) const;
    Rigidbody* FindBody(const WheelCollider& w) const;
    void SyncTransforms();
    void WriteBack();
    void StepWheels(float dt);
    void SweepFastBodies();
    void GatherContacts();
    void WakeTouching(btCollisionObject* obj);
    btTransform BodyFrame(const Rigidbody& rb) const;
    GameObject* ReceiverOf(const Collider& c) const;
    void RefreshProxy(btCollisionObject* obj);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Joint*> joints_;
    bool structureDirty_ = true;
    bool wheelsSorted_ = false;
    std::array<std::uint32_t, 32> collideMask_;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    float lastDt_ = 0.02f;

    // Contacts: collider pairs touching after the last step (sorted keys) and the callbacks to deliver.
    struct PairRecord {
        std::uint64_t key;
        Ref<Collider> a, b;
        bool trigger;
    };
    std::vector<PairRecord> pairs_, pairsNext_;
    std::vector<TouchEntry> scratchTouches_;
    struct ContactEvent {
        Ref<GameObject> receiver;
        Collision collision;
    };
    struct TriggerEvent {
        Ref<GameObject> receiver;
        Ref<Collider> other;
        bool enter;
    };
    std::vector<ContactEvent> contactEvents_;
    std::vector<TriggerEvent> triggerEvents_;
    std::vector<std::pair<Joint*, Ref<Joint>>> brokenJoints_;

    struct WheelScratch;
    std::vector<WheelScratch> wheelScratch_;
};

}  // namespace engine::physics_detail
