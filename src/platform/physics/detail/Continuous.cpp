// Fast bodies. Cars meeting head-on close more than a body's height in one step; resolved from such a deep
// overlap, one car climbs onto the other. A pair of moving bodies whose contact would first be found deeper than a
// quarter of the smaller one's smallest extent has the whole world step in sub-steps: the first ends just after
// the moment the pair meets, so that its contact is found at a shallow depth and resolved along the line of
// impact, and the contact takes the rest of the step. Pairs already touching need no sub-step (their contact is
// in this sub-step's solve), nor pairs that cannot meet within the step. Bodies in a continuous mode are also
// swept against static geometry after the step.
#include <algorithm>
#include <cmath>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {
constexpr int kMaxSubSteps = 16;
// Fraction of the smaller body's smallest extent that a pair may go into each other before its contact is found,
// and the least such depth.
constexpr float kDepthFraction = 0.25f;
constexpr float kMinDepth = 0.05f;
// The sub-step that brings a pair together ends when the pair would be this share of that depth into each other.
constexpr float kMeetDepthShare = 0.5f;

struct Mover {
    const btRigidBody* body;
    const btCompoundShape* shape;
    btVector3 lo, hi;  // bounds swept over the rest of the step
    btVector3 velocity;
    float spin;         // fastest speed of a point of the body from its turning (m/s)
    float smallest;     // smallest extent of the body
    bool dynamic;
    bool fast;  // could close on another body by more than the least depth in the rest of the step
};

bool Overlap(const Mover& a, const Mover& b) {
    return !(a.hi.x() < b.lo.x() || b.hi.x() < a.lo.x() || a.hi.y() < b.lo.y() || b.hi.y() < a.lo.y() ||
             a.hi.z() < b.lo.z() || b.hi.z() < a.lo.z());
}

// The largest gap between two boxes along one axis (0 when they overlap).
float BoxGap(const btVector3& alo, const btVector3& ahi, const btVector3& blo, const btVector3& bhi) {
    float gap = 0.0f;
    for (int k = 0; k < 3; ++k) gap = std::max({gap, float(blo[k] - ahi[k]), float(alo[k] - bhi[k])});
    return gap;
}

// The child shapes of bodies in contact after this sub-step's detection, gathered from the manifolds when first
// asked for: their contact is in this sub-step's solve.
class TouchingChildren {
public:
    explicit TouchingChildren(const btCollisionDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    bool Touch(const Mover& a, int ia, const Mover& b, int ib) {
        if (!known_) Gather();
        for (const Entry& t : entries_)
            if ((t.a == a.body && t.childA == ia && t.b == b.body && t.childB == ib) ||
                (t.a == b.body && t.childA == ib && t.b == a.body && t.childB == ia))
                return true;
        return false;
    }

private:
    struct Entry {
        const btCollisionObject* a;
        int childA;
        const btCollisionObject* b;
        int childB;
    };
    void Gather() {
        known_ = true;
        entries_.clear();
        const int n = dispatcher_.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            if (m->getBody0()->isStaticObject() || m->getBody1()->isStaticObject()) continue;
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                entries_.push_back({m->getBody0(), pt.m_index0, m->getBody1(), pt.m_index1});
            }
        }
    }
    const btCollisionDispatcher& dispatcher_;
    bool known_ = false;
    static thread_local std::vector<Entry> entries_;
};
thread_local std::vector<TouchingChildren::Entry> TouchingChildren::entries_;

// A body for the sub-step rule: its bounds swept over `left` seconds and widened by its turning.
Mover MoverOf(const btRigidBody& b, const btCompoundShape& shape, bool kinematic, float left) {
    const bool moving = b.isActive() || kinematic;
    const btVector3 v = moving ? b.getLinearVelocity() : btVector3(0, 0, 0);
    const btVector3 w = moving ? b.getAngularVelocity() : btVector3(0, 0, 0);
    btVector3 lo, hi, llo, lhi;
    b.getAabb(lo, hi);
    shape.getAabb(btTransform::getIdentity(), llo, lhi);
    const btVector3 ext = lhi - llo;
    const float smallest = std::min({float(ext.x()), float(ext.y()), float(ext.z())});
    // The compound's frame is the body's centre of mass: its farthest point bounds every point's radius.
    btVector3 farthest = llo.absolute();
    farthest.setMax(lhi.absolute());
    const float radius = float(farthest.length());
    const float spin = float(w.length()) * radius;
    const btVector3 move = v * left;
    lo.setMin(lo + move);
    hi.setMax(hi + move);
    const float turn = std::min(spin * left, radius);
    lo -= btVector3(turn, turn, turn);
    hi += btVector3(turn, turn, turn);
    // A pair closes by at most the sum of both bodies' fastest points, so a pair of two slow bodies never needs
    // sub-steps.
    const bool fast = 2.0f * (float(v.length()) + spin) * left > kMinDepth;
    return {&b, &shape, lo, hi, v, spin, smallest, !kinematic, fast};
}

// How long the sub-step may run for child ia of a and child ib of b (poses wa, wb), which close at `towards`
// (a's motion towards b) plus `turning` and are to be found at most `depth` into each other; `left` when they
// cannot meet in it.
float ChildPairLimit(const btCollisionShape& sa, const btTransform& wa, const btCollisionShape& sb,
                     const btTransform& wb, const btVector3& towards, float turning, float depth, float left) {
    if (!sa.isConvex() || !sb.isConvex()) {
        // No distance to measure: split the rest as the closing of the centres asks.
        btVector3 d = wb.getOrigin() - wa.getOrigin();
        const float len = float(d.length());
        const float closing = len > 1e-6f ? float(towards.dot(d)) / len * left : 0.0f;
        return closing > depth ? left / std::ceil(closing / depth) : left;
    }
    const auto& ca = static_cast<const btConvexShape&>(sa);
    const auto& cb = static_cast<const btConvexShape&>(sb);
    btGjkEpaSolver2::sResults r;
    btVector3 n = wb.getOrigin() - wa.getOrigin();
    float gap = 0.0f;
    // The distance of the shapes without their margins, the margins then taken off: where even those overlap,
    // the pair is in contact by more than the margins.
    if (btGjkEpaSolver2::Distance(&ca, wa, &cb, wb, n, r)) {
        gap = std::max(0.0f, float(r.distance) - float(ca.getMargin()) - float(cb.getMargin()));
        if (r.distance > SIMD_EPSILON) n = r.witnesses[1] - r.witnesses[0];
    }
    const float len = float(n.length());
    if (!(len > 1e-6f)) return left;
    const float closing = float(towards.dot(n)) / len + turning;
    if (closing <= 0.0f || closing * left <= gap) return left;  // apart or not meeting in this step
    return (gap + kMeetDepthShare * depth) / closing;
}

// How long the sub-step may run for the pair a, b: until the first of their child pairs that are not touching
// yet has gone half its depth into each other.
float PairLimit(const Mover& a, const Mover& b, float left, TouchingChildren& touching) {
    if ((!a.dynamic && !b.dynamic) || !Overlap(a, b)) return left;
    const btVector3 towards = a.velocity - b.velocity;  // a's motion towards b
    const float turning = a.spin + b.spin;
    const float depth = std::max(kDepthFraction * std::min(a.smallest, b.smallest), kMinDepth);
    const float reach = (float(towards.length()) + turning) * left;
    if (reach <= depth) return left;  // cannot go in deeper in this step
    float h = left;
    const btTransform& ta = a.body->getWorldTransform();
    const btTransform& tb = b.body->getWorldTransform();
    for (int ia = 0; ia < a.shape->getNumChildShapes(); ++ia) {
        const btCollisionShape& sa = *a.shape->getChildShape(ia);
        const btTransform wa = ta * a.shape->getChildTransform(ia);
        btVector3 alo, ahi;
        sa.getAabb(wa, alo, ahi);
        for (int ib = 0; ib < b.shape->getNumChildShapes(); ++ib) {
            const btCollisionShape& sb = *b.shape->getChildShape(ib);
            const btTransform wb = tb * b.shape->getChildTransform(ib);
            btVector3 blo, bhi;
            sb.getAabb(wb, blo, bhi);
            if (BoxGap(alo, ahi, blo, bhi) > reach || touching.Touch(a, ia, b, ib)) continue;
            h = std::min(h, ChildPairLimit(sa, wa, sb, wb, towards, turning, depth, left));
        }
    }
    return h;
}
}  // namespace

// The length of the next sub-step of the `left` seconds that the step still has to run, after the detection at
// the present poses. A pair that will meet within `left` limits it to the time at which the pair has gone into
// each other by a share of its depth, as far as its closing speed along the line between its nearest points tells
// (the turning of either body counted at its fastest point). With `taken` sub-steps made, the rest is split into
// at most as many as kMaxSubSteps leaves.
float World::NextSubStep(float left, int taken) const {
    if (taken + 1 >= kMaxSubSteps) return left;
    thread_local std::vector<Mover> movers;
    movers.clear();
    bool anyFast = false;
    for (const Rigidbody* rb : bodies_) {
        const auto& bs = *rb->state_;
        const btRigidBody* b = bs.rb.get();
        if (!b || !bs.inWorld || !bs.compound || bs.compound->getNumChildShapes() == 0) continue;
        movers.push_back(MoverOf(*b, *bs.compound, rb->isKinematic_, left));
        anyFast = anyFast || movers.back().fast;
    }
    if (!anyFast) return left;

    TouchingChildren touching(*dispatcher_);
    float h = left;
    for (std::size_t i = 0; i < movers.size(); ++i) {
        if (!movers[i].fast) continue;
        for (std::size_t j = 0; j < movers.size(); ++j) {
            if (j == i || (movers[j].fast && j < i)) continue;  // each pair once
            h = std::min(h, PairLimit(movers[i], movers[j], left, touching));
        }
    }
    // At most kMaxSubSteps in all, none shorter than an even split of the rest into what is left of them: a
    // rest shorter than that is taken with this sub-step.
    const float least = left / float(kMaxSubSteps - taken);
    h = std::max(h, least);
    return left - h >= least ? h : left;
}

// The rigid-body step by dt in sub-steps whose lengths add up to dt exactly: each takes the contacts at the poses
// it begins with, then runs as long as NextSubStep allows. Returns the number of sub-steps.
int World::StepBodies(float dt) {
    world_->BeginStep(dt);
    float left = dt;
    int taken = 0;
    while (true) {
        world_->Detect(left);
        const float h = NextSubStep(left, taken);
        world_->Advance(h);
        ++taken;
        if (!(h < left)) break;
        left -= h;
    }
    world_->EndStep();
    return taken;
}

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

}  // namespace engine::physics_detail
