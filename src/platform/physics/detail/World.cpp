#include "platform/physics/detail/World.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Loop.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "platform/physics/detail/TyreModel.h"

namespace engine::physics_detail {

namespace {

constexpr float kMaxQueryDistance = 1.0e5f;
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

World* g_world = nullptr;

Actor* ActorOf(const btCollisionObject* o) { return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr; }

float MaterialFriction(const Collider* c) {
    auto m = c ? c->sharedMaterial() : nullptr;
    return m ? m->friction : 0.6f;
}
float MaterialBounciness(const Collider* c) {
    auto m = c ? c->sharedMaterial() : nullptr;
    return m ? m->bounciness : 0.0f;
}

// Averages the two colliders' materials for every new contact point.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
    if (!g_world) return false;
    const Actor* a0 = ActorOf(w0->getCollisionObject());
    const Actor* a1 = ActorOf(w1->getCollisionObject());
    if (!a0 || !a1) return false;
    const Collider* c0 = g_world->ColliderOf(*a0, index0);
    const Collider* c1 = g_world->ColliderOf(*a1, index1);
    cp.m_combinedFriction = 0.5f * (MaterialFriction(c0) + MaterialFriction(c1));
    cp.m_combinedRestitution = 0.5f * (MaterialBounciness(c0) + MaterialBounciness(c1));
    return true;
}

struct Filter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Actor* a0 = ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const Actor* a1 = ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a0 || !a1 || !g_world) return false;
        return g_world->PairAllowed(*a0, *a1);
    }
};

btTransform PoseOf(const Transform& t, const Vector3& localCenter) {
    Quaternion q = t.rotation();
    Vector3 p = t.TransformPoint(localCenter);
    return btTransform(ToBt(q), ToBt(p));
}

Vector3 AbsScale(const Vector3& s) { return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)); }

bool IsConvex(const btCollisionShape* s) { return s && s->isConvex(); }

std::uint64_t PairKey(int a, int b) {
    std::uint32_t x = std::uint32_t(a), y = std::uint32_t(b);
    if (x > y) std::swap(x, y);
    return (std::uint64_t(x) << 32) | y;
}

}  // namespace

struct TouchEntry {
    std::uint64_t key;
    btPersistentManifold* manifold;
    int point;
    Collider* c0;   // collider on the manifold's body 0
    Collider* c1;
};

struct World::WheelScratch {
    WheelCollider* w = nullptr;
    btVector3 attach, up, fwd, right;
    bool hit = false;
    float distance = 0.0f;
    btVector3 normal;
    Collider* collider = nullptr;
    const btCollisionObject* object = nullptr;
};

// --- lifetime -----------------------------------------------------------------------------------------------------

World& World::Get() {
    if (!g_world) {
        g_world = new World();  // lives for the process: components may unregister during static teardown
        Loop::SetPhysicsHooks(g_world);
    }
    return *g_world;
}

bool World::exists() { return g_world != nullptr; }

World::World() {
    collideMask_.fill(0xffffffffu);
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    filter_ = std::make_unique<Filter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(ToBt(gravity_));
    gContactAddedCallback = &ContactAdded;
}

World::~World() = default;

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

// --- structure ----------------------------------------------------------------------------------------------------

Rigidbody* World::FindBody(const Collider& c) const {
    for (GameObject* go = c.gameObject(); go; go = go->parentObject()) {
        if (go->destroyed()) return nullptr;
        if (auto* rb = go->GetComponent<Rigidbody>())
            if (rb->state_->registered) return rb;
    }
    return nullptr;
}

Rigidbody* World::FindBody(const WheelCollider& w) const {
    for (GameObject* go = w.gameObject(); go; go = go->parentObject()) {
        if (go->destroyed()) return nullptr;
        if (auto* rb = go->GetComponent<Rigidbody>())
            if (rb->state_->registered) return rb;
    }
    return nullptr;
}

void World::RebuildStructure() {
    structureDirty_ = false;
    // Drop what was destroyed but not yet freed (Destroy marks at once, the hooks run at the end of the frame).
    for (Rigidbody* rb : std::vector<Rigidbody*>(bodies_))
        if (rb->destroyed() || !rb->gameObject()->activeInHierarchy()) Unregister(rb);
    for (Collider* c : std::vector<Collider*>(colliders_))
        if (c->destroyed() || !c->isActiveAndEnabled()) Unregister(c);

    for (Rigidbody* rb : bodies_)
        if (!rb->state_->inWorld) AddBody(*rb);
    // Poses are written back parents first, so that a body below another body is placed after its parent moved.
    {
        auto depth = [](const Rigidbody* rb) {
            int d = 0;
            for (const Transform* t = rb->transform()->parent(); t; t = t->parent()) ++d;
            return d;
        };
        std::vector<std::pair<int, Rigidbody*>> order;
        order.reserve(bodies_.size());
        for (Rigidbody* rb : bodies_) order.emplace_back(depth(rb), rb);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < order.size(); ++i) bodies_[i] = order[i].second;
    }

    for (Collider* c : colliders_) {
        auto& s = *c->state_;
        Rigidbody* body = FindBody(*c);
        ColliderRole role = c->isTrigger() ? ColliderRole::Trigger
                                           : (body ? ColliderRole::Child : ColliderRole::Static);
        Vector3 scale = AbsScale(c->transform()->lossyScale());
        if ((scale - s.shapeScale).sqrMagnitude() > 1e-10f) s.shapeDirty = true;
        if (role != s.role || body != s.owner || s.shapeDirty) {
            DetachCollider(*c);
            AttachCollider(*c, role, body);
        }
        s.seenVersion = c->transform()->version();
    }
    for (Rigidbody* rb : bodies_)
        if (rb->state_->compoundDirty) RebuildCompound(*rb);

    for (Rigidbody* rb : bodies_) rb->state_->wheelCount = 0;
    for (WheelCollider* w : wheels_) {
        w->body_ = (w->destroyed() || !w->gameObject()->activeInHierarchy()) ? nullptr : FindBody(*w);
        if (w->body_) w->body_->state_->wheelCount++;
    }
    wheelsSorted_ = false;

    for (Joint* j : joints_) {
        auto& js = *j->state_;
        Rigidbody* a = j->GetComponent<Rigidbody>();
        Rigidbody* b = j->connectedBody();
        if (a && !a->state_->registered) a = nullptr;
        if (b && !b->state_->registered) b = nullptr;
        if (js.dirty || a != js.a || b != js.b || (js.constraint == nullptr && a)) {
            RemoveJoint(*j);
            BuildJoint(*j);
        }
    }
}

void World::DetachCollider(Collider& c) {
    auto& s = *c.state_;
    switch (s.role) {
        case ColliderRole::None: break;
        case ColliderRole::Child:
            if (s.owner) {
                auto& bs = *s.owner->state_;
                bs.children.erase(std::remove(bs.children.begin(), bs.children.end(), &c), bs.children.end());
                bs.compoundDirty = true;
            }
            break;
        case ColliderRole::Static:
        case ColliderRole::Trigger:
            if (s.object) {
                WakeTouching(s.object.get());
                world_->removeCollisionObject(s.object.get());
                s.object.reset();
            }
            break;
    }
    s.role = ColliderRole::None;
    s.owner = nullptr;
    s.childIndex = -1;
}

void World::AttachCollider(Collider& c, ColliderRole role, Rigidbody* owner) {
    auto& s = *c.state_;
    Vector3 scale = AbsScale(c.transform()->lossyScale());
    if (s.shapeDirty || !s.shape) {
        s.shape = c.BuildShape(scale);
        s.shapeScale = scale;
        s.shapeDirty = false;
    }
    if (!s.shape) return;
    s.role = role;
    s.owner = owner;
    if (role == ColliderRole::Child) {
        owner->state_->children.push_back(&c);
        owner->state_->compoundDirty = true;
        return;
    }
    s.actor.kind = role == ColliderRole::Trigger ? ActorKind::Trigger : ActorKind::Static;
    s.actor.body = role == ColliderRole::Trigger ? owner : nullptr;
    s.actor.collider = &c;
    s.actor.layer = c.gameObject()->layer();
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&s.actor);
    s.object->setWorldTransform(PoseOf(*c.transform(), c.localCenter()));
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (role == ColliderRole::Trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (owner) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        else flags |= btCollisionObject::CF_STATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    s.object->setCollisionFlags(flags);
    s.object->setFriction(MaterialFriction(&c));
    s.object->setRestitution(MaterialBounciness(&c));
    world_->addCollisionObject(s.object.get());
    if (role == ColliderRole::Static) WakeTouching(s.object.get());
}

btTransform World::BodyFrame(const Rigidbody& rb) const {
    const Transform& t = *rb.transform();
    btQuaternion q = ToBt(t.rotation());
    btVector3 p = ToBt(t.position());
    return btTransform(q, p + quatRotate(q, rb.state_->com));
}

void World::RebuildCompound(Rigidbody& rb) {
    auto& bs = *rb.state_;
    bs.compoundDirty = false;
    const Transform& t = *rb.transform();
    Quaternion bodyRot = t.rotation();
    Quaternion inv = Quaternion::Inverse(bodyRot);
    Vector3 bodyPos = t.position();

    struct Child {
        Collider* c;
        btTransform local;
        float volume;
    };
    std::vector<Child> kids;
    kids.reserve(bs.children.size());
    btVector3 weighted(0, 0, 0);
    float totalVolume = 0.0f;
    for (Collider* c : bs.children) {
        const Transform& ct = *c->transform();
        Vector3 rel = inv * (ct.TransformPoint(c->localCenter()) - bodyPos);
        Quaternion relRot = inv * ct.rotation();
        float vol = std::max(c->Volume(c->state_->shapeScale), 1e-6f);
        kids.push_back({c, btTransform(ToBt(relRot), ToBt(rel)), vol});
        weighted += ToBt(rel) * vol;
        totalVolume += vol;
    }
    if (rb.comSet_) {
        bs.com = ToBt(Vector3::Scale(t.lossyScale(), rb.comLocal_));
    } else {
        bs.com = totalVolume > 0.0f ? weighted / totalVolume : btVector3(0, 0, 0);
    }

    auto compound = std::make_unique<btCompoundShape>(kids.size() > 8);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        btTransform local = kids[i].local;
        local.setOrigin(local.getOrigin() - bs.com);
        compound->addChildShape(local, kids[i].c->state_->shape.get());
        kids[i].c->state_->childIndex = int(i);
        kids[i].c->state_->childTransform = local;
        kids[i].c->state_->seenVersion = kids[i].c->transform()->version();
    }

    btVector3 lin(0, 0, 0), ang(0, 0, 0);
    btTransform frame = BodyFrame(rb);
    if (bs.rb) {
        lin = bs.rb->getLinearVelocity();
        ang = bs.rb->getAngularVelocity();
        if (bs.inWorld) world_->removeRigidBody(bs.rb.get());
        bs.inWorld = false;
    } else {
        lin = ToBt(rb.velocity_);
        ang = ToBt(rb.angularVelocity_);
    }
    bs.compound = std::move(compound);
    if (!bs.rb) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, bs.compound.get());
        bs.rb = std::make_unique<btRigidBody>(info);
        bs.rb->setUserPointer(&bs.actor);
    } else {
        bs.rb->setCollisionShape(bs.compound.get());
    }
    bs.rb->setWorldTransform(frame);
    bs.rb->setInterpolationWorldTransform(frame);
    bs.rb->setLinearVelocity(lin);
    bs.rb->setAngularVelocity(ang);
    // Joints hold anchors in the body frame, which moved with the centre of mass.
    for (Joint* j : joints_)
        if (j->state_->a == &rb || j->state_->b == &rb) j->state_->dirty = true;
    bs.actor.layer = rb.gameObject()->layer();
    AddBody(rb);
    ApplyBodyProperties(rb);
    bs.seenVersion = t.version();
}

void World::AddBody(Rigidbody& rb) {
    auto& bs = *rb.state_;
    if (!bs.rb) {
        bs.compoundDirty = true;
        return;  // built by RebuildCompound
    }
    if (bs.inWorld) return;
    world_->addRigidBody(bs.rb.get());
    bs.inWorld = true;
}

void World::RemoveBody(Rigidbody& rb) {
    auto& bs = *rb.state_;
    if (bs.rb && bs.inWorld) {
        WakeTouching(bs.rb.get());
        world_->removeRigidBody(bs.rb.get());
    }
    bs.inWorld = false;
}

void World::ApplyBodyProperties(Rigidbody& rb) {
    auto& bs = *rb.state_;
    btRigidBody* b = bs.rb.get();
    if (!b) return;
    bool wasIn = bs.inWorld;
    int flags = b->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    bool kinematicNow = (flags & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    if (kinematicNow != rb.isKinematic_ && wasIn) {
        world_->removeRigidBody(b);
        bs.inWorld = false;
    }
    float mass = std::max(rb.mass_, 1e-7f);
    btVector3 inertia(0, 0, 0);
    if (bs.compound && bs.compound->getNumChildShapes() > 0) {
        bs.compound->calculateLocalInertia(mass, inertia);
    } else {
        inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f);  // a sphere of radius 0.5
    }
    if (rb.isKinematic_) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b->setCollisionFlags(flags);
        b->setMassProps(0.0f, btVector3(0, 0, 0));
        b->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        b->setCollisionFlags(flags);
        b->setMassProps(mass, inertia);
        if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
    }
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(rb.useGravity_ && !rb.isKinematic_ ? ToBt(gravity_) : btVector3(0, 0, 0));
    // Drag as v *= 1 / (1 + drag * dt) per step, expressed in Bullet's (1 - d)^dt damping.
    float dt = lastDt_ > 0.0f ? lastDt_ : 0.02f;
    auto damping = [dt](float drag) {
        if (!(drag > 0.0f)) return 0.0f;
        float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
        return std::clamp(d, 0.0f, 1.0f);
    };
    b->setDamping(damping(rb.drag_), damping(rb.angularDrag_));
    int c = rb.constraints_;
    b->setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                                 (c & kFreezePositionZ) ? 0 : 1));
    b->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                  (c & kFreezeRotationZ) ? 0 : 1));
    b->setLinearVelocity(b->getLinearVelocity() * b->getLinearFactor());
    b->setAngularVelocity(b->getAngularVelocity() * b->getAngularFactor());
    b->setSleepingThresholds(kSleepLinear, kSleepAngular);
    b->setFriction(bs.children.empty() ? 0.6f : MaterialFriction(bs.children.front()));
    b->setRestitution(bs.children.empty() ? 0.0f : MaterialBounciness(bs.children.front()));
    b->updateInertiaTensor();
    if (!bs.inWorld && bs.registered) {
        world_->addRigidBody(b);
        bs.inWorld = true;
    }
    b->activate(true);
}

void World::MarkCompoundDirty(Rigidbody& rb) {
    rb.state_->compoundDirty = true;
    structureDirty_ = true;
}

btRigidBody* World::BtBody(const Rigidbody& rb) const { return rb.state_->rb.get(); }

void World::WakeTouching(btCollisionObject* obj) {
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* other = nullptr;
        if (m->getBody0() == obj) other = m->getBody1();
        else if (m->getBody1() == obj) other = m->getBody0();
        if (other) const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void World::RefreshProxy(btCollisionObject* obj) {
    if (!obj->getBroadphaseHandle()) return;
    // Bullet asks the pair filter only when the broadphase first finds a pair, so pairs that overlap already
    // would keep their old verdict (a crate resting on a floor it no longer collides with would stay up, two
    // overlapping objects whose layers collide again would not). The object's broadphase entry is made anew,
    // which drops its pairs and finds the overlapping ones again through the filter. What touched it wakes up.
    WakeTouching(obj);
    obj->activate();
    world_->refreshBroadphaseProxy(obj);
}

// --- joints -------------------------------------------------------------------------------------------------------

void World::RemoveJoint(Joint& j) {
    auto& js = *j.state_;
    if (js.constraint) {
        world_->removeConstraint(js.constraint.get());
        js.constraint.reset();
    }
    js.a = js.b = nullptr;
}

void World::RemoveJointsOf(Rigidbody& rb) {
    for (Joint* j : joints_)
        if (j->state_->a == &rb || j->state_->b == &rb) {
            RemoveJoint(*j);
            j->state_->dirty = true;
        }
}

namespace {
btVector3 PerpendicularTo(const btVector3& n) {
    btVector3 p(0, 0, 0), q(0, 0, 0);
    btPlaneSpace1(n, p, q);
    return p;
}
btMatrix3x3 FrameBasis(const Vector3& axis, const Vector3& secondary) {
    btVector3 x = ToBt(axis);
    if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(secondary);
    y = y - x * x.dot(y);
    if (y.length2() < 1e-12f) y = PerpendicularTo(x);
    y.normalize();
    btVector3 z = x.cross(y);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}
}  // namespace

void World::BuildJoint(Joint& j) {
    auto& js = *j.state_;
    js.dirty = false;
    Rigidbody* a = j.GetComponent<Rigidbody>();
    if (!a || !a->state_->registered || !a->state_->rb || j.broken_) return;
    Rigidbody* b = j.connectedBody();
    if (b && (!b->state_->registered || !b->state_->rb)) return;  // built once the connected body is in
    btRigidBody* ra = a->state_->rb.get();
    btRigidBody* rbB = b ? b->state_->rb.get() : &btTypedConstraint::getFixedBody();
    const Transform& ta = *a->transform();
    btVector3 anchorA = ToBt(Vector3::Scale(ta.lossyScale(), j.anchor())) - a->state_->com;
    btTransform worldA = ra->getWorldTransform();

    btMatrix3x3 basis;
    auto* hinge = dynamic_cast<HingeJoint*>(&j);
    auto* config = dynamic_cast<ConfigurableJoint*>(&j);
    if (hinge) {
        // Bullet's hinge turns about the frames' z axis.
        btVector3 z = ToBt(j.axis());
        if (z.length2() < 1e-12f) z = btVector3(1, 0, 0);
        z.normalize();
        btVector3 x = PerpendicularTo(z);
        btVector3 y = z.cross(x);
        basis = btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    } else {
        basis = FrameBasis(j.axis(), config ? config->secondaryAxis() : Vector3::up());
    }
    btTransform frameA(basis, anchorA);
    btTransform worldFrame = worldA * frameA;
    btTransform frameB;
    if (config) {
        btVector3 ca = ToBt(config->connectedAnchor());
        if (b) ca = ToBt(Vector3::Scale(b->transform()->lossyScale(), config->connectedAnchor())) - b->state_->com;
        btMatrix3x3 basisB = b ? rbB->getWorldTransform().getBasis().transpose() * worldFrame.getBasis()
                               : worldFrame.getBasis();
        frameB = btTransform(basisB, ca);
    } else {
        frameB = b ? rbB->getWorldTransform().inverse() * worldFrame : worldFrame;
    }

    std::unique_ptr<btTypedConstraint> c;
    if (hinge) {
        auto h = std::make_unique<btHingeConstraint>(*ra, *rbB, frameA, frameB);
        if (hinge->useLimits()) {
            float lo = hinge->limits().min * SIMD_RADS_PER_DEG;
            float hi = hinge->limits().max * SIMD_RADS_PER_DEG;
            if (lo > hi) std::swap(lo, hi);
            h->setLimit(lo, hi, 0.9f, 0.3f, 1.0f);
        }
        c = std::move(h);
    } else {
        auto g = std::make_unique<btGeneric6DofSpring2Constraint>(*ra, *rbB, frameA, frameB, RO_XYZ);
        auto lin = [&](ConfigurableJointMotion m, float limit, float& lo, float& hi) {
            if (m == ConfigurableJointMotion::Locked) lo = hi = 0.0f;
            else if (m == ConfigurableJointMotion::Limited) { lo = -std::fabs(limit); hi = std::fabs(limit); }
            else { lo = 1.0f; hi = -1.0f; }
        };
        btVector3 llo, lhi, alo, ahi;
        float lo, hi;
        lin(config->xMotion, config->linearLimit, lo, hi); llo.setX(lo); lhi.setX(hi);
        lin(config->yMotion, config->linearLimit, lo, hi); llo.setY(lo); lhi.setY(hi);
        lin(config->zMotion, config->linearLimit, lo, hi); llo.setZ(lo); lhi.setZ(hi);
        auto ang = [&](ConfigurableJointMotion m, float low, float high, float& lo2, float& hi2) {
            if (m == ConfigurableJointMotion::Locked) lo2 = hi2 = 0.0f;
            else if (m == ConfigurableJointMotion::Limited) {
                lo2 = std::min(low, high) * SIMD_RADS_PER_DEG;
                hi2 = std::max(low, high) * SIMD_RADS_PER_DEG;
            } else { lo2 = 1.0f; hi2 = -1.0f; }
        };
        ang(config->angularXMotion, config->lowAngularXLimit, config->highAngularXLimit, lo, hi);
        alo.setX(lo); ahi.setX(hi);
        ang(config->angularYMotion, -config->angularYLimit, config->angularYLimit, lo, hi);
        alo.setY(lo); ahi.setY(hi);
        ang(config->angularZMotion, -config->angularZLimit, config->angularZLimit, lo, hi);
        alo.setZ(lo); ahi.setZ(hi);
        g->setLinearLowerLimit(llo);
        g->setLinearUpperLimit(lhi);
        g->setAngularLowerLimit(alo);
        g->setAngularUpperLimit(ahi);
        c = std::move(g);
    }
    if (std::isfinite(j.breakForce())) c->setBreakingImpulseThreshold(std::max(j.breakForce(), 0.0f) * lastDt_);
    c->setUserConstraintPtr(&j);
    world_->addConstraint(c.get(), !j.enableCollision());
    js.constraint = std::move(c);
    js.a = a;
    js.b = b;
    js.axisA = quatRotate(worldA.getRotation(), basis.getColumn(2));
    btQuaternion qa = worldA.getRotation();
    btQuaternion qb = rbB->getWorldTransform().getRotation();
    js.relRest = qb.inverse() * qa;
    js.axisA = quatRotate(qb.inverse(), js.axisA);  // hinge axis in the connected frame
    ra->activate(true);
    if (b) rbB->activate(true);
    // Collision between the joined bodies may have changed.
    RefreshProxy(ra);
}

float World::HingeAngle(const Joint& j) const {
    auto& js = *j.state_;
    if (!js.constraint || !js.a) return 0.0f;
    btRigidBody* ra = js.a->state_->rb.get();
    const btRigidBody* rbB = js.b ? js.b->state_->rb.get() : &btTypedConstraint::getFixedBody();
    btQuaternion rel = rbB->getWorldTransform().getRotation().inverse() * ra->getWorldTransform().getRotation();
    btQuaternion d = rel * js.relRest.inverse();
    btVector3 v(d.x(), d.y(), d.z());
    float twist = 2.0f * std::atan2(float(v.dot(js.axisA)), float(d.w()));
    float deg = twist * SIMD_DEGS_PER_RAD;
    while (deg > 180.0f) deg -= 360.0f;
    while (deg < -180.0f) deg += 360.0f;
    return deg;
}

// --- layers -------------------------------------------------------------------------------------------------------

void World::SetIgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Errorf("Physics.IgnoreLayerCollision: layer out of range ({}, {})", a, b);
        return;
    }
    if (ignore) {
        collideMask_[a] &= ~(1u << b);
        collideMask_[b] &= ~(1u << a);
    } else {
        collideMask_[a] |= 1u << b;
        collideMask_[b] |= 1u << a;
    }
    // Pairs already found between those layers go away.
    auto& objects = world_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const Actor* ac = ActorOf(objects[i]);
        if (ac && (ac->layer == a || ac->layer == b)) RefreshProxy(objects[i]);
    }
}

bool World::PairAllowed(const Actor& a, const Actor& b) const {
    if (a.body && a.body == b.body) return false;  // a trigger moving with its own body
    if (!Collides(a.layer, b.layer)) return false;
    bool trigA = a.kind == ActorKind::Trigger, trigB = b.kind == ActorKind::Trigger;
    if (trigA && trigB) return false;
    bool movingA = a.body != nullptr, movingB = b.body != nullptr;
    if (trigA || trigB) return movingA || movingB;
    bool dynA = a.kind == ActorKind::Body && !a.body->isKinematic();
    bool dynB = b.kind == ActorKind::Body && !b.body->isKinematic();
    return dynA || dynB;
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

// --- sync ---------------------------------------------------------------------------------------------------------

void World::Sync() {
    if (structureDirty_) RebuildStructure();
    SyncTransforms();
    if (structureDirty_) RebuildStructure();
}

void World::SyncTransforms() {
    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        if (!bs.rb) continue;
        const Transform& t = *rb->transform();
        if (t.version() != bs.seenVersion) {
            bs.seenVersion = t.version();
            btTransform frame = BodyFrame(*rb);
            bs.rb->setWorldTransform(frame);
            if (!rb->isKinematic_) bs.rb->setInterpolationWorldTransform(frame);
            bs.rb->activate(true);
            world_->updateSingleAabb(bs.rb.get());
        }
        int layer = rb->gameObject()->layer();
        if (layer != bs.actor.layer) {
            bs.actor.layer = layer;
            RefreshProxy(bs.rb.get());
        }
    }
    for (Collider* c : colliders_) {
        auto& s = *c->state_;
        if (s.role == ColliderRole::None) continue;
        const Transform& t = *c->transform();
        if (t.version() != s.seenVersion) {
            s.seenVersion = t.version();
            if (FindBody(*c) != s.owner) {
                structureDirty_ = true;
                continue;
            }
            Vector3 scale = AbsScale(t.lossyScale());
            if ((scale - s.shapeScale).sqrMagnitude() > 1e-10f) {
                s.shapeDirty = true;
                if (s.owner) s.owner->state_->compoundDirty = true;
                structureDirty_ = true;
                continue;
            }
            if (s.role == ColliderRole::Child) {
                // Moved relative to its body by game code: refresh the child's place in the compound.
                auto& bs = *s.owner->state_;
                const Transform& bt = *s.owner->transform();
                Quaternion inv = Quaternion::Inverse(bt.rotation());
                Vector3 rel = inv * (t.TransformPoint(c->localCenter()) - bt.position());
                btTransform local(ToBt(inv * t.rotation()), ToBt(rel) - bs.com);
                if ((local.getOrigin() - s.childTransform.getOrigin()).length2() > 1e-10f ||
                    std::fabs(local.getRotation().dot(s.childTransform.getRotation())) < 1.0f - 1e-7f) {
                    s.childTransform = local;
                    if (bs.compound && s.childIndex >= 0 && s.childIndex < bs.compound->getNumChildShapes())
                        bs.compound->updateChildTransform(s.childIndex, local, true);
                    if (bs.rb) {
                        world_->updateSingleAabb(bs.rb.get());
                        bs.rb->activate(true);
                    }
                }
            } else if (s.object) {
                s.object->setWorldTransform(PoseOf(t, c->localCenter()));
                world_->updateSingleAabb(s.object.get());
                if (s.role == ColliderRole::Static) WakeTouching(s.object.get());
            }
        }
        if (s.object) {
            int layer = c->gameObject()->layer();
            if (layer != s.actor.layer) {
                s.actor.layer = layer;
                RefreshProxy(s.object.get());
            }
        }
    }
}

void World::WriteBack() {
    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        btRigidBody* b = bs.rb.get();
        if (!b || !bs.inWorld || rb->isKinematic_) continue;
        // Maximum angular velocity, and frozen axes stay still even against integration drift.
        btVector3 w = b->getAngularVelocity();
        float maxW = rb->maxAngularVelocity_;
        if (maxW >= 0.0f && w.length2() > maxW * maxW) b->setAngularVelocity(w * (maxW / w.length()));
        if (rb->constraints_ != 0) {
            b->setLinearVelocity(b->getLinearVelocity() * b->getLinearFactor());
            b->setAngularVelocity(b->getAngularVelocity() * b->getAngularFactor());
        }
        Transform& t = *rb->transform();
        // A sleeping body stays where it is, unless a parent body just carried its transform along.
        if (!b->isActive() && t.version() == bs.seenVersion) continue;
        const btTransform& tr = b->getWorldTransform();
        btQuaternion q = tr.getRotation();
        btVector3 pos = tr.getOrigin() - quatRotate(q, bs.com);
        t.SetPositionAndRotation(FromBt(pos), FromBt(q));
        bs.seenVersion = t.version();
        for (Collider* c : bs.children) c->state_->seenVersion = c->transform()->version();
    }
}

// --- step ---------------------------------------------------------------------------------------------------------

void World::Step(float dt) {
    if (!(dt > 0.0f)) return;
    if (std::fabs(dt - lastDt_) > 1e-7f) {
        lastDt_ = dt;
        for (Rigidbody* rb : bodies_) ApplyBodyProperties(*rb);
        for (Joint* j : joints_) j->state_->dirty = true;
        structureDirty_ = true;
    }
    for (Joint* j : joints_)
        if (j->state_->dirty) structureDirty_ = true;
    Sync();

    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        if (!bs.rb) continue;
        bs.preLin = bs.rb->getLinearVelocity();
        bs.preAng = bs.rb->getAngularVelocity();
        bs.preCom = bs.rb->getCenterOfMassPosition();
        bs.hasPre = true;
    }

    StepWheels(dt);
    world_->stepSimulation(dt, 0, dt);
    SweepFastBodies();
    WriteBack();

    // Broken joints: the constraint goes, the component is destroyed.
    for (Joint* j : joints_) {
        auto& js = *j->state_;
        if (js.constraint && !js.constraint->isEnabled()) {
            world_->removeConstraint(js.constraint.get());
            js.constraint.reset();
            j->broken_ = true;
            brokenJoints_.emplace_back(j, Ref<Joint>(j));
        }
    }
    for (auto& [raw, ref] : brokenJoints_)
        if (ref.get()) Object::Destroy(ref.get());
    brokenJoints_.clear();

    GatherContacts();
}

// --- continuous collision detection --------------------------------------------------------------------------------

namespace {
struct SweepFilter final : btCollisionWorld::ClosestConvexResultCallback {
    const World* world;
    const Actor* self;
    SweepFilter(const World* w, const Actor* a, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(w), self(a) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Actor* a = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!a || a == self || a->kind == ActorKind::Trigger) return false;
        return world->PairAllowed(*self, *a);
    }
};
}  // namespace

// A body in a continuous mode that moved further in the step than a fraction of its size is swept from its old
// to its new centre with a sphere of a fraction of its size; at a hit it is put back to where the sphere touched,
// and the next step resolves the contact.
void World::SweepFastBodies() {
    for (Rigidbody* rb : bodies_) {
        if (rb->detection_ == CollisionDetectionMode::Discrete || rb->isKinematic_) continue;
        auto& bs = *rb->state_;
        btRigidBody* b = bs.rb.get();
        if (!b || !bs.inWorld || !bs.hasPre || !b->isActive() || !bs.compound || bs.compound->getNumChildShapes() == 0)
            continue;
        btVector3 lo, hi;
        bs.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = hi - lo;
        float smallest = std::max(std::min({float(ext.x()), float(ext.y()), float(ext.z())}), 0.01f);
        btVector3 from = bs.preCom, to = b->getCenterOfMassPosition();
        btVector3 motion = to - from;
        if (motion.length2() <= 0.25f * smallest * smallest) continue;
        btSphereShape sphere(0.25f * smallest);
        SweepFilter cb(this, &bs.actor, from, to);
        world_->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                btTransform(btQuaternion::getIdentity(), to), cb, 0.0f);
        if (!cb.hasHit()) continue;
        btTransform tr = b->getWorldTransform();
        tr.setOrigin(from + motion * std::max(0.0f, float(cb.m_closestHitFraction) - 0.01f));
        b->setWorldTransform(tr);
        b->setInterpolationWorldTransform(tr);
    }
}

// --- wheels -------------------------------------------------------------------------------------------------------

namespace {

struct WheelRayCallback final : btCollisionWorld::RayResultCallback {
    const World* world = nullptr;
    const Rigidbody* ownBody = nullptr;
    std::int32_t mask = -1;
    Collider* collider = nullptr;
    btVector3 normal;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Actor* a = ActorOf(obj);
        if (!a || a->kind == ActorKind::Trigger) return false;
        if (ownBody && a->body == ownBody) return false;
        if (a->kind != ActorKind::Body && !((mask >> a->layer) & 1)) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Actor* a = ActorOf(r.m_collisionObject);
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world->ColliderOf(*a, child);
        if (!c || c->isTrigger()) return m_closestHitFraction;
        if (!((mask >> c->gameObject()->layer()) & 1)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

void World::StepWheels(float dt) {
    if (wheels_.empty()) return;
    if (!wheelsSorted_) {
        // Grouped by body, in a fixed order (instance ids) so that forces add up the same way every run.
        std::sort(wheels_.begin(), wheels_.end(), [](const WheelCollider* x, const WheelCollider* y) {
            int bx = x->body_ ? x->body_->GetInstanceID() : -1, by = y->body_ ? y->body_->GetInstanceID() : -1;
            return bx != by ? bx < by : x->GetInstanceID() < y->GetInstanceID();
        });
        for (std::size_t i = 0; i < wheels_.size(); ++i) wheels_[i]->index_ = int(i);
        wheelsSorted_ = true;
    }
    wheelScratch_.resize(wheels_.size());

    auto clearWheel = [](WheelCollider& w, bool spinStops) {
        w.grounded_ = false;
        w.hit_ = WheelHit{};
        w.extension_ = w.suspensionDistance_;
        w.stickLong_ = w.stickLat_ = 0.0f;
        if (spinStops) w.omega_ = 0.0f;
    };

    std::size_t i = 0;
    while (i < wheels_.size()) {
        Rigidbody* rb = wheels_[i]->body_;
        std::size_t end = i;
        while (end < wheels_.size() && wheels_[end]->body_ == rb) ++end;
        btRigidBody* b = rb ? rb->state_->rb.get() : nullptr;

        if (!b || !rb->state_->inWorld) {
            for (std::size_t k = i; k < end; ++k) {
                clearWheel(*wheels_[k], true);
                wheels_[k]->rpm_ = 0.0f;
            }
            i = end;
            continue;
        }
        bool kinematic = rb->isKinematic_;
        bool command = false;
        for (std::size_t k = i; k < end; ++k) {
            WheelCollider& w = *wheels_[k];
            if (w.destroyed() || !w.isActiveAndEnabled()) continue;
            if (w.commandChanged_ || w.motorTorque_ != 0.0f || w.brakeTorque_ != 0.0f || w.steerAngle_ != 0.0f)
                command = true;
            w.commandChanged_ = false;
        }
        if (command && !kinematic) b->activate(true);
        if (!kinematic && !b->isActive()) {
            // A sleeping body: the wheels keep their contact and stand still.
            for (std::size_t k = i; k < end; ++k) {
                wheels_[k]->omega_ = 0.0f;
                wheels_[k]->rpm_ = 0.0f;
            }
            i = end;
            continue;
        }

        // Pass 1: casts.
        int grounded = 0;
        for (std::size_t k = i; k < end; ++k) {
            WheelCollider& w = *wheels_[k];
            WheelScratch& s = wheelScratch_[k];
            s.w = &w;
            s.hit = false;
            if (w.destroyed() || !w.isActiveAndEnabled()) continue;
            const Transform& t = *w.transform();
            btQuaternion q = ToBt(t.rotation());
            s.attach = ToBt(t.position());
            s.up = quatRotate(q, btVector3(0, 1, 0));
            s.fwd = quatRotate(q, btVector3(0, 0, 1));
            s.right = quatRotate(q, btVector3(1, 0, 0));
            float length = w.suspensionDistance_ + w.radius_;
            if (!(length > 0.0f)) continue;
            btVector3 to = s.attach - s.up * length;
            WheelRayCallback cb;
            cb.world = this;
            cb.ownBody = rb;
            cb.mask = CollisionMask(w.gameObject()->layer());
            cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            world_->rayTest(s.attach, to, cb);
            if (cb.collider) {
                s.hit = true;
                s.distance = cb.m_closestHitFraction * length;
                s.normal = cb.normal.length2() > 1e-12f ? cb.normal.normalized() : s.up;
                s.collider = cb.collider;
                s.object = cb.m_collisionObject;
                ++grounded;
            }
        }

        // Pass 2: suspension and tyre forces.
        const btVector3 com = b->getCenterOfMassPosition();
        auto invEffMass = [&](const btRigidBody* body, const btVector3& rel, const btVector3& dir) {
            btVector3 rxd = rel.cross(dir);
            return body->getInvMass() * dir.dot(body->getLinearFactor() * dir) +
                   rxd.dot((body->getInvInertiaTensorWorld() * rxd) * body->getAngularFactor());
        };
        for (std::size_t k = i; k < end; ++k) {
            WheelCollider& w = *wheels_[k];
            WheelScratch& s = wheelScratch_[k];
            const float r = std::max(w.radius_, 1e-3f);
            const float inertia = std::max(0.5f * w.mass_ * r * r, 1e-4f);
            if (w.destroyed() || !w.isActiveAndEnabled()) {
                clearWheel(w, true);
                w.rpm_ = 0.0f;
                continue;
            }
            if (!s.hit) {
                clearWheel(w, false);
                w.omega_ = IntegrateFreeSpin(w.omega_, dt, inertia, w.motorTorque_, w.brakeTorque_,
                                             w.wheelDampingRate_);
            } else {
                const float travel = std::max(w.suspensionDistance_, 0.0f);
                const float ext = std::clamp(s.distance - r, 0.0f, travel);
                const float compression = travel - ext;
                const float beyond = std::max(0.0f, r - s.distance);  // ground inside the fully compressed wheel
                btVector3 point = s.attach - s.up * (ext + r);
                const btVector3& n = s.normal;

                float steer = w.steerAngle_ * SIMD_RADS_PER_DEG;
                float cs = std::cos(steer), sn = std::sin(steer);
                btVector3 f0 = s.fwd * cs + s.right * sn;
                btVector3 r0 = s.right * cs - s.fwd * sn;
                btVector3 f = f0 - n * f0.dot(n);
                f = f.length2() > 1e-10f ? f.normalized() : n.cross(r0).normalized();
                btVector3 side = r0 - n * r0.dot(n);
                side = side.length2() > 1e-10f ? side.normalized() : f.cross(n).normalized();

                // The ground's own motion (a wheel on another body).
                const btRigidBody* ground = btRigidBody::upcast(s.object);
                bool groundMoves = ground && !ground->isStaticObject();
                bool groundDynamic = ground && !ground->isStaticOrKinematicObject();
                btVector3 groundVel(0, 0, 0), groundVelAttach(0, 0, 0);
                if (groundMoves) {
                    groundVel = ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
                    groundVelAttach = groundVel;
                }
                btVector3 vPoint = b->getVelocityInLocalPoint(point - com) - groundVel;
                btVector3 vAttach = b->getVelocityInLocalPoint(s.attach - com) - groundVelAttach;

                const JointSpring& sp = w.spring_;
                const float rest = std::clamp(sp.targetPosition, 0.0f, 1.0f) * travel;
                const float compressionRate = -vAttach.dot(s.up);
                float fs = sp.spring * (compression - rest) + sp.damper * compressionRate;
                fs += 4.0f * sp.spring * beyond;
                fs = std::max(0.0f, fs);

                // Force point: up the suspension axis from the bottom of the wheel at its rest position.
                btVector3 app = s.attach - s.up * ((travel - rest) + r) + s.up * w.forceAppPointDistance_;
                btVector3 rel = app - com;

                TyreInput in;
                in.dt = dt;
                in.load = fs;
                in.vLong = vPoint.dot(f);
                in.vLat = vPoint.dot(side);
                in.omega = w.omega_;
                in.radius = r;
                in.inertia = inertia;
                in.motorTorque = w.motorTorque_;
                in.brakeTorque = w.brakeTorque_;
                in.dampingRate = w.wheelDampingRate_;
                in.forward = w.forward_;
                in.sideways = w.sideways_;
                in.stickLong = w.stickLong_;
                in.stickLat = w.stickLat_;
                float share = 2.0f * float(std::max(grounded, 1));
                if (!kinematic) {
                    in.invMassLong = share * invEffMass(b, rel, f);
                    in.invMassLat = share * invEffMass(b, rel, side);
                }
                if (groundDynamic) {
                    btVector3 grel = app - ground->getCenterOfMassPosition();
                    in.invMassLong += invEffMass(ground, grel, f);
                    in.invMassLat += invEffMass(ground, grel, side);
                }
                TyreOutput out;
                if (kinematic) {
                    // No forces: the wheel spins freely and reports the slips of its motion.
                    out.omega = IntegrateFreeSpin(w.omega_, dt, inertia, w.motorTorque_, w.brakeTorque_,
                                                  w.wheelDampingRate_);
                    float vs = std::max(std::fabs(in.vLong), kSlipSpeedEpsilon);
                    out.forwardSlip = (r * out.omega - in.vLong) / vs;
                    out.sidewaysSlip = std::atan2(in.vLat, vs);
                } else {
                    out = SolveTyre(in);
                    btVector3 force = f * out.forceLong + side * out.forceLat + s.up * fs;
                    b->applyForce(force, rel);
                    if (groundDynamic) {
                        auto* g = const_cast<btRigidBody*>(ground);
                        g->applyForce(-force, app - g->getCenterOfMassPosition());
                        g->activate(true);
                    }
                }
                w.omega_ = out.omega;
                w.stickLong_ = out.stickLong;
                w.stickLat_ = out.stickLat;
                w.grounded_ = true;
                w.extension_ = ext;
                WheelHit& h = w.hit_;
                h.point = FromBt(point);
                h.normal = FromBt(n);
                h.forwardDir = FromBt(f);
                h.sidewaysDir = FromBt(side);
                h.force = fs;
                h.forwardSlip = out.forwardSlip;
                h.sidewaysSlip = out.sidewaysSlip;
                if (h.collider.get() != s.collider) h.collider = Ref<Collider>(s.collider);
            }
            w.rpm_ = w.omega_ * (60.0f / SIMD_2_PI);
            w.spinAngle_ = std::fmod(w.spinAngle_ + w.rpm_ * 6.0f * dt, 360.0f);
            if (w.spinAngle_ < 0.0f) w.spinAngle_ += 360.0f;
        }
        i = end;
    }
}

// --- contacts -----------------------------------------------------------------------------------------------------

Collider* World::ColliderOf(const Actor& a, int childIndex) const {
    if (a.kind != ActorKind::Body) return a.collider;
    const auto& kids = a.body->state_->children;
    if (kids.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < int(kids.size())) {
        // children are in compound order
        return kids[std::size_t(childIndex)];
    }
    return kids.front();
}

GameObject* World::ReceiverOf(const Collider& c) const {
    const auto& s = *c.state_;
    if (s.owner) return s.owner->gameObject();
    return c.gameObject();
}

void World::GatherContacts() {
    auto& touches = scratchTouches_;
    touches.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const Actor* a0 = ActorOf(m->getBody0());
        const Actor* a1 = ActorOf(m->getBody1());
        if (!a0 || !a1) continue;
        for (int p = 0; p < np; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            Collider* c0 = ColliderOf(*a0, pt.m_index0);
            Collider* c1 = ColliderOf(*a1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            touches.push_back({PairKey(c0->GetInstanceID(), c1->GetInstanceID()), m, p, c0, c1});
        }
    }
    std::stable_sort(touches.begin(), touches.end(),
                     [](const TouchEntry& x, const TouchEntry& y) { return x.key < y.key; });

    std::vector<PairRecord>& next = pairsNext_;
    next.clear();
    std::size_t prev = 0;
    for (std::size_t i = 0; i < touches.size();) {
        std::size_t end = i;
        while (end < touches.size() && touches[end].key == touches[i].key) ++end;
        const TouchEntry& first = touches[i];
        bool trigger = first.c0->isTrigger() || first.c1->isTrigger();
        while (prev < pairs_.size() && pairs_[prev].key < first.key) {
            const PairRecord& lost = pairs_[prev++];
            if (lost.trigger && lost.a.get() && lost.b.get()) {
                Collider* a = lost.a.get();
                Collider* b = lost.b.get();
                if (a->isTrigger()) triggerEvents_.push_back({Ref<GameObject>(a->gameObject()), Ref<Collider>(b), false});
                else triggerEvents_.push_back({Ref<GameObject>(ReceiverOf(*a)), Ref<Collider>(b), false});
                if (b->isTrigger()) triggerEvents_.push_back({Ref<GameObject>(b->gameObject()), Ref<Collider>(a), false});
                else triggerEvents_.push_back({Ref<GameObject>(ReceiverOf(*b)), Ref<Collider>(a), false});
            }
        }
        bool known = prev < pairs_.size() && pairs_[prev].key == first.key;
        if (known) {
            next.push_back(pairs_[prev++]);
        } else {
            next.push_back({first.key, Ref<Collider>(first.c0), Ref<Collider>(first.c1), trigger});
            if (trigger) {
                Collider* a = first.c0;
                Collider* b = first.c1;
                triggerEvents_.push_back({Ref<GameObject>(a->isTrigger() ? a->gameObject() : ReceiverOf(*a)),
                                          Ref<Collider>(b), true});
                triggerEvents_.push_back({Ref<GameObject>(b->isTrigger() ? b->gameObject() : ReceiverOf(*b)),
                                          Ref<Collider>(a), true});
            } else {
                // One record for each side, seen from that side.
                for (int side = 0; side < 2; ++side) {
                    Collider* self = side == 0 ? first.c0 : first.c1;
                    Collider* other = side == 0 ? first.c1 : first.c0;
                    Collision col;
                    btVector3 sum(0, 0, 0), impulse(0, 0, 0);
                    for (std::size_t k = i; k < end; ++k) {
                        const TouchEntry& e = touches[k];
                        const btManifoldPoint& pt = e.manifold->getContactPoint(e.point);
                        // Bullet's normal points from body 1 to body 0 of the manifold.
                        float sign = (e.c0 == self) ? 1.0f : -1.0f;
                        btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
                        col.contacts.push_back({FromBt(p), FromBt(pt.m_normalWorldOnB * sign), pt.getDistance()});
                        sum += p;
                        impulse += pt.m_normalWorldOnB * (sign * pt.getAppliedImpulse());
                    }
                    btVector3 mean = sum / float(end - i);
                    auto velocityOf = [&](const Collider* c) {
                        const Rigidbody* rb = c->state_->owner;
                        if (!rb || !rb->state_->rb) return btVector3(0, 0, 0);
                        const auto& bs = *rb->state_;
                        if (!bs.hasPre) return bs.rb->getVelocityInLocalPoint(mean - bs.rb->getCenterOfMassPosition());
                        return bs.preLin + bs.preAng.cross(mean - bs.preCom);
                    };
                    col.relativeVelocity = FromBt(velocityOf(other) - velocityOf(self));
                    col.impulse = FromBt(impulse);
                    col.collider = Ref<Collider>(other);
                    col.rigidbody = Ref<Rigidbody>(other->state_->owner);
                    col.gameObject = Ref<GameObject>(other->gameObject());
                    col.layer = other->gameObject()->layer();
                    col.root = Ref<Transform>(other->transform()->root());
                    col.thisCollider = Ref<Collider>(self);
                    contactEvents_.push_back({Ref<GameObject>(ReceiverOf(*self)), std::move(col)});
                }
            }
        }
        i = end;
    }
    while (prev < pairs_.size()) {
        const PairRecord& lost = pairs_[prev++];
        if (lost.trigger && lost.a.get() && lost.b.get()) {
            Collider* a = lost.a.get();
            Collider* b = lost.b.get();
            triggerEvents_.push_back({Ref<GameObject>(a->isTrigger() ? a->gameObject() : ReceiverOf(*a)),
                                      Ref<Collider>(b), false});
            triggerEvents_.push_back({Ref<GameObject>(b->isTrigger() ? b->gameObject() : ReceiverOf(*b)),
                                      Ref<Collider>(a), false});
        }
    }
    pairs_.swap(next);
    next.clear();
    for (Rigidbody* rb : bodies_) rb->state_->hasPre = false;
}

void World::DispatchContacts() {
    std::vector<ContactEvent> contacts;
    std::vector<TriggerEvent> triggers;
    contacts.swap(contactEvents_);
    triggers.swap(triggerEvents_);
    for (auto& e : contacts) {
        GameObject* go = e.receiver.get();
        if (!go || !go->activeInHierarchy()) continue;
        go->SendContactBegin(e.collision);
    }
    for (auto& e : triggers) {
        GameObject* go = e.receiver.get();
        Collider* other = e.other.get();
        if (!go || !other || !go->activeInHierarchy()) continue;
        if (e.enter) go->SendTriggerEnter(*other);
        else go->SendTriggerExit(*other);
    }
}

// --- collider geometry --------------------------------------------------------------------------------------------

bool World::WorldTransformOf(const Collider& c, btTransform& out) const {
    const auto& s = *c.state_;
    if (s.role == ColliderRole::Child && s.owner && s.owner->state_->rb) {
        out = s.owner->state_->rb->getWorldTransform() * s.childTransform;
        return true;
    }
    if (s.object) {
        out = s.object->getWorldTransform();
        return true;
    }
    return false;
}

bool World::ContainsPoint(const Collider& c, const btVector3& p) const {
    const auto& s = *c.state_;
    if (!IsConvex(s.shape.get())) return false;  // triangle meshes have no inside
    btTransform tr;
    if (!WorldTransformOf(c, tr)) return false;
    btGjkEpaSolver2::sResults res;
    btScalar d = btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(s.shape.get()), tr, res);
    return d < 0.0f;
}

Vector3 World::ClosestPoint(const Collider& c, const Vector3& point) const {
    const auto& s = *c.state_;
    btTransform tr;
    if (!s.shape || !WorldTransformOf(c, tr)) return point;
    btVector3 p = ToBt(point);
    if (IsConvex(s.shape.get())) {
        btGjkEpaSolver2::sResults res;
        btScalar d = btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(s.shape.get()), tr, res);
        if (d <= 0.0f) return point;
        return FromBt(res.witnesses[0]);
    }
    btVector3 lo, hi;
    s.shape->getAabb(tr, lo, hi);
    btVector3 q(std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y()), std::clamp(p.z(), lo.z(), hi.z()));
    return FromBt(q);
}

// --- queries ------------------------------------------------------------------------------------------------------

namespace {

// Broad-phase test shared by the ray and sweep queries: triggers, the ignored body and the layer mask.
bool QueryAdmitsObject(const World::QueryFilter& filter, const btBroadphaseProxy* proxy) {
    const Actor* a = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!a) return false;
    if (a->kind == ActorKind::Trigger && !filter.hitTriggers) return false;
    if (filter.ignoreBody && a->body == filter.ignoreBody) return false;
    if (a->kind != ActorKind::Body && !((filter.layerMask >> a->layer) & 1)) return false;
    return true;
}

// The collider a query result stands for, or none when the filter rejects it (a body's compound children carry
// their own trigger flag and layer).
Collider* QueryAcceptedCollider(World& world, const World::QueryFilter& filter, const btCollisionObject* object,
                                int triangle) {
    const Actor* a = ActorOf(object);
    if (!a) return nullptr;
    Collider* c = world.ColliderOf(*a, triangle);
    if (!c) return nullptr;
    if (c->isTrigger() && !filter.hitTriggers) return nullptr;
    if (!((filter.layerMask >> c->gameObject()->layer()) & 1)) return nullptr;
    return c;
}

struct QueryRayCallback final : btCollisionWorld::RayResultCallback {
    World* world = nullptr;
    World::QueryFilter filter;
    btVector3 from;
    bool all = false;
    struct Hit {
        float fraction;
        Collider* collider;
        btVector3 normal;
        int triangle;
    };
    Hit best{1.0f, nullptr, {0, 0, 0}, -1};
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAdmitsObject(filter, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = QueryAcceptedCollider(*world, filter, r.m_collisionObject, index);
        if (!c) return m_closestHitFraction;
        if (world->ContainsPoint(*c, from)) return m_closestHitFraction;  // the ray starts inside it
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        bool mesh = ActorOf(r.m_collisionObject)->kind != ActorKind::Body && world->IsTriangleMesh(*c);
        int tri = mesh && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        if (all) {
            hits.push_back({float(r.m_hitFraction), c, n, tri});
            return m_closestHitFraction;  // keep looking
        }
        if (r.m_hitFraction < best.fraction || !best.collider) {
            best = {float(r.m_hitFraction), c, n, tri};
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
        }
        return r.m_hitFraction;
    }
};

void FillHit(RaycastHit& h, const btVector3& from, const btVector3& to, float fraction, Collider* c,
             const btVector3& normal, int triangle, float length) {
    h.point = FromBt(from.lerp(to, fraction));
    h.normal = FromBt(normal.length2() > 1e-12f ? normal.normalized() : normal);
    h.distance = fraction * length;
    h.collider = Ref<Collider>(c);
    h.rigidbody = Ref<Rigidbody>(c->attachedRigidbody());
    h.triangleIndex = triangle;
}

}  // namespace

bool World::RaycastClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RaycastHit* hit,
                           float length) {
    QueryRayCallback cb;
    cb.world = this;
    cb.filter = f;
    cb.from = from;
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    if (!cb.best.collider) return false;
    if (hit) FillHit(*hit, from, to, cb.best.fraction, cb.best.collider, cb.best.normal, cb.best.triangle, length);
    return true;
}

void World::RaycastAll(const btVector3& from, const btVector3& to, const QueryFilter& f, float length,
                       std::vector<RaycastHit>& out) {
    QueryRayCallback cb;
    cb.world = this;
    cb.filter = f;
    cb.from = from;
    cb.all = true;
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const QueryRayCallback::Hit& a, const QueryRayCallback::Hit& b) { return a.fraction < b.fraction; });
    // One hit per collider (a compound or mesh may report several faces).
    std::vector<Collider*> seen;
    for (auto& h : cb.hits) {
        if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
        seen.push_back(h.collider);
        RaycastHit r;
        FillHit(r, from, to, h.fraction, h.collider, h.normal, h.triangle, length);
        out.push_back(std::move(r));
    }
}

namespace {
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    World* world = nullptr;
    World::QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 point, normal;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAdmitsObject(filter, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = QueryAcceptedCollider(*world, filter, r.m_hitCollisionObject, index);
        if (!c) return m_closestHitFraction;
        if (r.m_hitFraction <= 1e-6f) return m_closestHitFraction;  // overlapping at the start
        if (collider && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
}  // namespace

bool World::SphereCast(const btVector3& from, const btVector3& to, float radius, const QueryFilter& f,
                       RaycastHit* hit, float length) {
    btSphereShape sphere(std::max(radius, 1e-4f));
    SweepCallback cb;
    cb.world = this;
    cb.filter = f;
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    world_->convexSweepTest(&sphere, a, b, cb, 0.0f);
    if (!cb.collider) return false;
    if (hit) {
        RaycastHit& h = *hit;
        h.point = FromBt(cb.point);
        h.normal = FromBt(cb.normal.length2() > 1e-12f ? cb.normal.normalized() : cb.normal);
        h.distance = cb.m_closestHitFraction * length;
        h.collider = Ref<Collider>(cb.collider);
        h.rigidbody = Ref<Rigidbody>(cb.collider->attachedRigidbody());
        h.triangleIndex = -1;
    }
    return true;
}

}  // namespace engine::physics_detail
