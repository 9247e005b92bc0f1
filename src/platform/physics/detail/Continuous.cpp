// Fast bodies. Cars meeting head-on close more than a body's height in one step; resolved from such a deep
// overlap, one car climbs onto the other. Pairs of moving bodies that close in on each other faster than a
// quarter of the smaller one's smallest extent a step have the whole world step in sub-steps, so that their
// contact is found at a shallow depth and resolved along the line of impact. Bodies in a continuous mode are
// also swept against static geometry after the step.
#include <algorithm>
#include <cmath>

#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {
constexpr int kMaxSubSteps = 16;
// Fraction of the smaller body's smallest extent that a closing pair may advance in one (sub-)step.
constexpr float kAdvanceFraction = 0.25f;
constexpr float kMinAdvance = 0.05f;

struct Mover {
    btVector3 lo, hi;   // bounds swept over the step
    btVector3 centre, velocity;
    float smallest;     // smallest extent of the body
    bool dynamic;
    bool fast;          // could close on another body by more than the least advance in one step on its own
};

bool Overlap(const Mover& a, const Mover& b) {
    return !(a.hi.x() < b.lo.x() || b.hi.x() < a.lo.x() || a.hi.y() < b.lo.y() || b.hi.y() < a.lo.y() ||
             a.hi.z() < b.lo.z() || b.hi.z() < a.lo.z());
}
}  // namespace

int World::SubStepsFor(float dt) const {
    thread_local std::vector<Mover> movers;
    movers.clear();
    bool anyFast = false;
    for (const Rigidbody* rb : bodies_) {
        const auto& bs = *rb->state_;
        const btRigidBody* b = bs.rb.get();
        if (!b || !bs.inWorld || !bs.compound || bs.compound->getNumChildShapes() == 0) continue;
        btVector3 v = b->isActive() || rb->isKinematic_ ? b->getLinearVelocity() : btVector3(0, 0, 0);
        btVector3 lo, hi, llo, lhi;
        b->getAabb(lo, hi);
        bs.compound->getAabb(btTransform::getIdentity(), llo, lhi);
        btVector3 ext = lhi - llo;
        float smallest = std::min({float(ext.x()), float(ext.y()), float(ext.z())});
        btVector3 move = v * dt;
        lo.setMin(lo + move);
        hi.setMax(hi + move);
        // A pair closes by at most the sum of both speeds, so a pair of two slow bodies never needs sub-steps.
        bool fast = 2.0f * float(v.length()) * dt > kMinAdvance;
        anyFast = anyFast || fast;
        movers.push_back({lo, hi, b->getCenterOfMassPosition(), v, smallest, !rb->isKinematic_, fast});
    }
    if (!anyFast) return 1;
    int steps = 1;
    for (std::size_t i = 0; i < movers.size(); ++i) {
        if (!movers[i].fast) continue;
        for (std::size_t j = 0; j < movers.size(); ++j) {
            if (j == i || (movers[j].fast && j < i)) continue;  // each pair once
            const Mover& a = movers[i];
            const Mover& b = movers[j];
            if (!a.dynamic && !b.dynamic) continue;
            btVector3 d = b.centre - a.centre;
            float len = float(d.length());
            if (!(len > 1e-6f)) continue;
            float closing = -float((b.velocity - a.velocity).dot(d)) / len * dt;
            float advance = std::max(kAdvanceFraction * std::min(a.smallest, b.smallest), kMinAdvance);
            if (closing <= advance || !Overlap(a, b)) continue;
            steps = std::max(steps, std::min(kMaxSubSteps, int(std::ceil(closing / advance))));
        }
    }
    return steps;
}

// The rigid-body step by dt. While some pair closes too fast, the rest of the step is split into as many equal
// sub-steps as that pair needs, and the need is taken anew after each sub-step: once the impact has stopped the
// pair closing, the rest of the step is one sub-step (a head-on crash that needs four takes two). The lengths
// add up to dt exactly, whatever their number. Returns the number of sub-steps.
int World::StepBodies(float dt) {
    world_->BeginStep(dt);
    float left = dt;
    int taken = 0;
    while (true) {
        const int need = taken + 1 < kMaxSubSteps ? std::min(SubStepsFor(left), kMaxSubSteps - taken) : 1;
        const float h = need > 1 ? left / float(need) : left;
        world_->Advance(h);
        ++taken;
        if (need <= 1) break;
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
