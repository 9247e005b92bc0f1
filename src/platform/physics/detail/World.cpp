#include "platform/physics/detail/World.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Loop.h"
#include "platform/engine/Runtime.h"
#include "platform/io/Log.h"

namespace engine::physics_detail {

namespace {

// The current runtime's world (the runtime owns it; this is a shortcut for the hot paths), valid for the runtime
// whose world serial is g_worldOf: with two runtimes in the process, each has a world of its own.
World* g_world = nullptr;
std::uint64_t g_worldOf = 0;

World* Current() {
    if (const std::uint64_t now = Runtime::worldSerial(); now != g_worldOf) {
        g_world = Runtime::FindOwned<World>();
        g_worldOf = now;
    }
    return g_world;
}

// Accumulates the time since the last mark into one phase counter.
class PhaseClock {
public:
    PhaseClock() : last_(std::chrono::steady_clock::now()) {}
    void Into(double& seconds) {
        auto now = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1);
std::unique_ptr<btOverlapFilterCallback> MakePairFilter(const World& world);

// --- lifetime -----------------------------------------------------------------------------------------------------

World& World::Get() {
    if (World* w = Current()) return *w;
    World& made = Runtime::Owned<World>();
    Loop::SetPhysicsHooks(&made);
    return made;
}

bool World::exists() { return Current() != nullptr; }
World* World::instance() { return Current(); }

World::World() {
    g_world = this;
    g_worldOf = Runtime::worldSerial();
    collideMask_.fill(0xffffffffu);
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    // Thin boxes and hulls against triangles (ThinContacts in Squeeze.cpp).
    thinContacts_ = std::make_unique<ThinContacts>();
    for (int shape : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE}) {
        dispatcher_->registerCollisionCreateFunc(shape, TRIANGLE_SHAPE_PROXYTYPE, thinContacts_.get());
        dispatcher_->registerCollisionCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, shape, thinContacts_.get());
    }
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<SqueezeSolver>(*this);
    world_ = std::make_unique<SteppedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    filter_ = MakePairFilter(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(ToBt(gravity_));
    gContactAddedCallback = &ContactAdded;
}

World::~World() {
    if (&Loop::physicsHooks() == this) Loop::SetPhysicsHooks(nullptr);
    if (g_world == this) {
        g_world = nullptr;
        g_worldOf = 0;
    }
}

// --- registration -------------------------------------------------------------------------------------------------

void World::EnsureInstalled() {
    // The engine drops its hooks when it shuts down; a later run gets them back with its first physics component.
    if (&Loop::physicsHooks() != this) Loop::SetPhysicsHooks(this);
}

void World::Register(Collider* c) {
    EnsureInstalled();
    auto& s = *c->state_;
    if (s.registered) return;
    s.registered = true;
    colliders_.push_back(c);
    structureDirty_ = true;
}

void World::Unregister(Collider* c) {
    auto& s = *c->state_;
    if (!s.registered) return;
    DetachCollider(*c);
    s.registered = false;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    structureDirty_ = true;
}

void World::Register(Rigidbody* rb) {
    EnsureInstalled();
    auto& s = *rb->state_;
    if (s.registered) return;
    s.registered = true;
    s.actor.kind = ActorKind::Body;
    s.actor.body = rb;
    bodies_.push_back(rb);
    structureDirty_ = true;
    s.compoundDirty = true;
}

void World::Unregister(Rigidbody* rb) {
    auto& s = *rb->state_;
    if (!s.registered) return;
    // Keep the velocities for a later re-enable.
    if (s.rb) {
        rb->velocity_ = FromBt(s.rb->getLinearVelocity());
        rb->angularVelocity_ = FromBt(s.rb->getAngularVelocity());
    }
    RemoveJointsOf(*rb);
    for (Collider* c : std::vector<Collider*>(s.children)) DetachCollider(*c);
    for (Collider* c : colliders_)
        if (c->state_->owner == rb) DetachCollider(*c);
    for (WheelCollider* w : wheels_)
        if (w->body_ == rb) w->body_ = nullptr;
    RemoveBody(*rb);
    s.rb.reset();
    s.compound.reset();
    s.children.clear();
    s.registered = false;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), rb), bodies_.end());
    structureDirty_ = true;
    wheelsSorted_ = false;
}

void World::Register(WheelCollider* w) {
    EnsureInstalled();
    if (w->index_ >= 0) return;
    w->index_ = int(wheels_.size());
    wheels_.push_back(w);
    wheelsSorted_ = false;
    structureDirty_ = true;
}

void World::Unregister(WheelCollider* w) {
    if (w->index_ < 0) return;
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), w), wheels_.end());
    for (std::size_t i = 0; i < wheels_.size(); ++i) wheels_[i]->index_ = int(i);
    w->index_ = -1;
    w->body_ = nullptr;
    wheelsSorted_ = false;
    structureDirty_ = true;  // the body's wheel count (sprung mass) changes
}

void World::Register(Joint* j) {
    EnsureInstalled();
    auto& s = *j->state_;
    if (s.registered) return;
    s.registered = true;
    s.dirty = true;
    joints_.push_back(j);
    structureDirty_ = true;
}

void World::Unregister(Joint* j) {
    auto& s = *j->state_;
    if (!s.registered) return;
    RemoveJoint(*j);
    s.registered = false;
    joints_.erase(std::remove(joints_.begin(), joints_.end(), j), joints_.end());
}

void World::SetGravity(const Vector3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (Rigidbody* rb : bodies_)
        if (rb->state_->rb) {
            rb->state_->rb->setGravity(rb->useGravity_ && !rb->isKinematic_ ? ToBt(g) : btVector3(0, 0, 0));
            rb->state_->rb->activate(true);
        }
}

// --- bodies fallen out of the world --------------------------------------------------------------------------------

// The floor lies kFallDepth below the lowest static collider that bodies can land on (triggers do not count);
// without one there is no floor.
void World::UpdateFallFloor() {
    fallFloorDirty_ = false;
    float lowest = std::numeric_limits<float>::infinity();
    const btCollisionObjectArray& objects = world_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        if (!o->isStaticObject() || o->isKinematicObject() || !o->hasContactResponse()) continue;
        btVector3 lo, hi;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
        lowest = std::min(lowest, float(lo.y()));
    }
    fallFloor_ = std::isfinite(lowest) ? lowest - kFallDepth : -std::numeric_limits<float>::infinity();
}

// A body that fell that far below everything it could land on (pressed through a floor, or off the edge of a map)
// would fall for ever, awake, and cost a step each step. It is stopped and taken out of the simulation where it is;
// placing it anew (a reset, a respawn) puts it back (SyncTransforms).
void World::FreezeFallenBodies() {
    if (fallFloorDirty_) UpdateFallFloor();
    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        btRigidBody* b = bs.rb.get();
        if (!b || bs.fellOut || rb->isKinematic_ || !b->isActive()) continue;
        if (!(float(b->getCenterOfMassPosition().y()) < fallFloor_)) continue;
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->forceActivationState(DISABLE_SIMULATION);
        bs.fellOut = true;
        Log::Infof("Physics: '{}' fell {} m below the lowest collider and was stopped there",
                   rb->gameObject()->name(), int(kFallDepth));
    }
}

// --- step ---------------------------------------------------------------------------------------------------------

void World::Step(float dt) {
    if (!(dt > 0.0f)) return;
    PhaseClock clock;
    if (std::fabs(dt - lastDt_) > 1e-7f) {
        lastDt_ = dt;
        for (Rigidbody* rb : bodies_) ApplyBodyProperties(*rb);
        for (Joint* j : joints_) j->state_->dirty = true;
        structureDirty_ = true;
    }
    for (Joint* j : joints_)
        if (j->state_->dirty) structureDirty_ = true;
    Sync();
    RecordVelocities();
    clock.Into(times_.sync);

    CastWheels();
    clock.Into(times_.wheelCasts);
    HoldLightGround();
    SolveWheels(dt);
    ReleaseLightGround();
    clock.Into(times_.tyreSolve);

    // Pairs of fast bodies closing in on each other take sub-steps (Continuous.cpp).
    int subSteps = StepBodies(dt);
    clock.Into(times_.bulletStep);

    SweepFastBodies();
    FreezeFallenBodies();
    WriteBack();
    WriteWheels(dt);
    RemoveBrokenJoints();
    clock.Into(times_.writeBack);

    GatherContacts();
    clock.Into(times_.contacts);
    ++times_.steps;
    times_.subSteps += subSteps;
}

}  // namespace engine::physics_detail
