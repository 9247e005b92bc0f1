#pragma once
// The physics world behind the components: one Bullet discrete dynamics world and the bookkeeping of bodies,
// colliders, wheels and joints. `Step` is the list of phases of one physics step; each concern lives in a file
// of its own:
//   World.cpp            lifetime, registration, the step's phases and their timers
//   Structure.cpp        bodies and colliders: the structure rebuild, the transform sync, the pose write-back
//   CollisionFilter.cpp  the layer matrix, the broadphase pair filter, the contact materials
//   Joints.cpp           hinge and configurable joints
//   WheelStep.cpp        the wheels as phases over a scratch array: cast all, solve all, write back
//   RayShapes.cpp        exact ray tests against boxes, spheres and capsules
//   Continuous.cpp       fast bodies: sub-steps for closing pairs, the sweep of the continuous modes
//   Contacts.cpp         touching pairs through the ContactTracker into contact and trigger callbacks
//   Queries.cpp          ray and sphere casts, collider geometry
//   StaticTiles.cpp      large static triangle meshes entered into the world in tiles with tight bounds
//   Squeeze.cpp          loose parts: light bodies pressed between a much heavier body and what they rest on,
//                        thin bodies on triangle meshes
// Internal to the physics layer.
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/Backends.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Physics.h"
#include "platform/physics/detail/ContactTracker.h"
#include "platform/physics/detail/State.h"

namespace engine {
class Runtime;
}

namespace engine::physics_detail {

// One contact point of this step between two colliders (Contacts.cpp).
struct TouchEntry {
    std::uint64_t key;
    btPersistentManifold* manifold;
    int point;
    Collider* c0;  // collider on the manifold's body 0
    Collider* c1;
};

// What the phases of the wheel step hand each other for one wheel (WheelStep.cpp).
struct WheelScratch {
    enum class Mode : std::uint8_t { Off, Asleep, Live };
    WheelCollider* w = nullptr;
    btRigidBody* body = nullptr;
    Mode mode = Mode::Off;
    bool kinematic = false;
    int grounded = 0;  // grounded wheels of the same body
    float preload = 0.0f;  // the weight the wheel carries at rest (N)
    // Cast.
    btVector3 attach, up, fwd, right;
    bool hit = false;
    float distance = 0.0f;
    btVector3 normal;
    Collider* collider = nullptr;
    const btCollisionObject* object = nullptr;
    // Solve.
    float extension = 0.0f;
    float load = 0.0f;
    btVector3 point, forward, side;
    float omega = 0.0f;
    float forceLong = 0.0f, forceLat = 0.0f;
    float forwardSlip = 0.0f, sidewaysSlip = 0.0f;
    float stickLong = 0.0f, stickLat = 0.0f;
};

// Bullet's world, stepped by the phases of World::Step rather than by its own fixed-step accumulator: one call
// takes in the step's kinematic moves and gravity, the step then advances in sub-steps of any length whose
// lengths add up to the step, with the forces of the step acting over all of them, and the forces are cleared
// at its end. Each sub-step is Bullet's single step with the contact detection taken first, so that the length
// of the sub-step can be chosen from the contacts it will solve.
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void BeginStep(btScalar dt) {
        step_ = dt;
        erp_ = getSolverInfo().m_erp;
        erp2_ = getSolverInfo().m_erp2;
        saveKinematicState(dt);
        applyGravity();
    }
    // The contacts at the bodies' present poses; the bounds of moving bodies reach over `horizon`, the most the
    // coming sub-step may run.
    void Detect(btScalar horizon) {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isStaticOrKinematicObject() && body->isActive())
                body->predictIntegratedTransform(horizon, body->getInterpolationWorldTransform());
        }
        btDispatcherInfo& info = getDispatchInfo();
        info.m_timeStep = horizon;
        info.m_stepCount = 0;
        info.m_debugDraw = getDebugDrawer();
        performDiscreteCollisionDetection();
    }
    // The rest of Bullet's single step over h with the contacts Detect found: damping, the solve, the
    // integration, sleeping.
    void Advance(btScalar h) {
        predictUnconstraintMotion(h);
        getDispatchInfo().m_timeStep = h;
        createPredictiveContacts(h);
        calculateSimulationIslands();
        // The solver takes the share erp of a penetration or joint error out in each solve, as a velocity of
        // erp * error / h: in a sub-step a fraction of the step long the same share would push apart that many
        // times faster (a car that touched another 3 cm deep in a sub-step of 0.1 ms left it at 60 m/s). Each
        // sub-step takes out its length's share of what the whole step would.
        btContactSolverInfo& solver = getSolverInfo();
        const btScalar share = h < step_ ? h / step_ : btScalar(1);
        solver.m_erp = erp_ * share;
        solver.m_erp2 = erp2_ * share;
        solver.m_timeStep = h;
        solveConstraints(solver);
        solver.m_erp = erp_;
        solver.m_erp2 = erp2_;
        integrateTransforms(h);
        updateActions(h);
        updateActivationState(h);
        synchronizeMotionStates();
    }
    void EndStep() { clearForces(); }

protected:
    btScalar step_ = 0, erp_ = 0, erp2_ = 0;  // the step being taken and the solver's error reduction
    // Bullet predicts the motion of every body, also of those asleep (whose velocities it has set to 0, so that
    // their prediction is where they are); only the bodies awake are predicted here. What a step integrates it
    // predicts anew, so nothing else changes.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

class World;

// The contact test of a box or convex hull against a triangle: for thin ones it looks for several points a step
// (Squeeze.cpp).
class ThinContacts final : public btCollisionAlgorithmCreateFunc {
public:
    ThinContacts();
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

private:
    btGjkEpaPenetrationDepthSolver depthSolver_;
    btConvexConvexAlgorithm::CreateFunc plain_, multiPoint_;
};

// Bullet's contact solver, with light bodies that are squeezed between a much heavier body and what they lie on
// solved heavier (Squeeze.cpp).
class SqueezeSolver final : public btSequentialImpulseConstraintSolver {
public:
    explicit SqueezeSolver(World& world) : world_(world) {}
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;

private:
    World& world_;
};

class World final : public PhysicsHooks {
public:
    // The running runtime's world: made by the first physics use of a run, destroyed by Runtime::Shutdown.
    static World& Get();
    static bool exists();
    // The world, or nullptr before the first physics component of the run (for Bullet's global callbacks).
    static World* instance();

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
    // How far below the lowest static collider a falling body is taken out of the simulation.
    static constexpr float kFallDepth = 200.0f;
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

    // Time spent in each phase since the last reset.
    const PhysicsStepTimes& stepTimes() const { return times_; }
    void ResetStepTimes() { times_ = {}; }

private:
    friend class engine::Runtime;  // owns the world
    World();
    ~World() override;

    // Structure.cpp
    void RebuildStructure();
    void DetachCollider(Collider& c);
    void AttachCollider(Collider& c, ColliderRole role, Rigidbody* owner);
    void RebuildCompound(Rigidbody& rb);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    Rigidbody* FindBody(const Component& c) const;
    btTransform BodyFrame(const Rigidbody& rb) const;
    void SyncTransforms();
    void RecordVelocities();
    void WriteBack();
    // CollisionFilter.cpp
    void WakeTouching(btCollisionObject* obj);
    void WakeOverlapping(btCollisionObject* obj);  // WakeTouching, and the bodies within its bounds
    void RefreshProxy(btCollisionObject* obj);
    // Joints.cpp
    void BuildJoint(Joint& j);
    void RemoveJoint(Joint& j);
    void RemoveJointsOf(Rigidbody& rb);
    void RemoveBrokenJoints();
    // WheelStep.cpp
    void SortWheels();
    void CastWheels();
    void WheelFrame(WheelCollider& w, const Rigidbody& rb, const btRigidBody& b, WheelScratch& s) const;
    void CastGroup(Rigidbody& rb, const btRigidBody& b, std::size_t first, std::size_t end, bool kinematic);
    void StaticShares(const Rigidbody& rb, std::size_t first, std::size_t end);
    void SolveWheels(float dt);
    void WriteWheels(float dt);
    // Continuous.cpp
    float NextSubStep(float left, int taken) const;
    int StepBodies(float dt);
    void SweepFastBodies();
    // Squeeze.cpp
    friend class SqueezeSolver;
    void WeighSqueezedBodies(btPersistentManifold* const* manifolds, int count);
    void RestoreSqueezedBodies();
    void HoldLightGround();     // before the tyre solve
    void ReleaseLightGround();  // after it
    // World.cpp
    void UpdateFallFloor();
    void FreezeFallenBodies();
    // Contacts.cpp
    void GatherContacts();
    void AddContactEvents(std::size_t first, std::size_t end);
    GameObject* ReceiverOf(const Collider& c) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<ThinContacts> thinContacts_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<SqueezeSolver> solver_;
    std::unique_ptr<SteppedWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Joint*> joints_;
    // Squeeze.cpp: the light bodies of the solve under way that a much heavier body presses on.
    struct Pressed {
        btRigidBody* body = nullptr;
        btScalar heavyMass = 0;   // the heaviest body pressing on it
        btVector3 push{0, 0, 0};  // the direction the heavier bodies push it in
        bool squeezed = false;    // something else holds it against that push
        btVector3 force{0, 0, 0}, torque{0, 0, 0};  // its forces for the step, put back after the solve
        btVector3 inertiaInverse{0, 0, 0};            // and its inertia
    };
    std::vector<Pressed> pressed_;
    // Squeeze.cpp: light bodies under wheels, with their forces before the tyre solve.
    struct HeldGround {
        btRigidBody* body = nullptr;
        btVector3 force{0, 0, 0}, torque{0, 0, 0};
    };
    std::vector<HeldGround> heldGround_;
    bool structureDirty_ = true;
    // A dynamic body below fallFloor_ has fallen out of the world (World.cpp); no floor without static colliders.
    float fallFloor_ = -std::numeric_limits<float>::infinity();
    bool fallFloorDirty_ = true;
    bool wheelsSorted_ = false;
    std::array<std::uint32_t, 32> collideMask_;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    float lastDt_ = 0.02f;

    // Contacts: collider pairs touching after the last step and the callbacks to deliver.
    struct PairPayload {
        Collider* rawA = nullptr;  // this step's colliders (valid during the step only)
        Collider* rawB = nullptr;
        Ref<Collider> a, b;  // filled when the pair begins to touch
    };
    using Tracker = ContactTracker<PairPayload>;
    Tracker contacts_;
    std::vector<Tracker::Pair> touchingNow_;
    std::vector<TouchEntry> scratchTouches_;
    std::vector<std::size_t> groupStart_;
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
    std::vector<ContactEvent> spareContactEvents_;  // emptied lists of the last delivery, kept for their room
    std::vector<TriggerEvent> spareTriggerEvents_;
    std::vector<std::pair<Joint*, Ref<Joint>>> brokenJoints_;

    // Wheels: one scratch entry a wheel in the order of wheels_, filled by the phases of the wheel step.
    std::vector<WheelScratch> wheelScratch_;

    PhysicsStepTimes times_;
};

}  // namespace engine::physics_detail
