// Which pairs collide: the layer matrix, the broadphase pair filter built on it, and the materials of the
// contacts Bullet finds. A change of the matrix takes effect at once, also for pairs that touch at that moment.
#include "platform/io/Log.h"
#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

// Averages the two colliders' materials for every new contact point.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
    const World* world = World::instance();
    if (!world) return false;
    const Actor* a0 = ActorOf(w0->getCollisionObject());
    const Actor* a1 = ActorOf(w1->getCollisionObject());
    if (!a0 || !a1) return false;
    const Collider* c0 = world->ColliderOf(*a0, index0);
    const Collider* c1 = world->ColliderOf(*a1, index1);
    cp.m_combinedFriction = 0.5f * (MaterialFriction(c0) + MaterialFriction(c1));
    cp.m_combinedRestitution = 0.5f * (MaterialBounciness(c0) + MaterialBounciness(c1));
    return true;
}

namespace {
struct PairFilter final : btOverlapFilterCallback {
    explicit PairFilter(const World& w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Actor* a0 = ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const Actor* a1 = ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a0 || !a1) return false;
        return world.PairAllowed(*a0, *a1);
    }
    const World& world;
};
}  // namespace

std::unique_ptr<btOverlapFilterCallback> MakePairFilter(const World& world) {
    return std::make_unique<PairFilter>(world);
}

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

void World::WakeTouching(btCollisionObject* obj) {
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* other = nullptr;
        if (m->getBody0() == obj) other = m->getBody1();
        else if (m->getBody1() == obj) other = m->getBody0();
        // Static geometry stays asleep (a body asleep on it is then not tested against it).
        if (other && !other->isStaticObject()) const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void World::WakeOverlapping(btCollisionObject* obj) {
    WakeTouching(obj);
    // A body asleep beside static geometry has no contact with it yet (a pair with a sleeping body and sleeping
    // static geometry is not tested): the bodies whose bounds overlap it wake up.
    if (!obj->getBroadphaseHandle()) return;
    struct Waker final : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o != self && !o->isStaticOrKinematicObject()) o->activate(true);
            return true;
        }
    } waker;
    waker.self = obj;
    const btBroadphaseProxy* h = obj->getBroadphaseHandle();
    broadphase_->aabbTest(h->m_aabbMin, h->m_aabbMax, waker);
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

}  // namespace engine::physics_detail
