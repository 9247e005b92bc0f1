// The wheel step, as three phases over one scratch entry a wheel: cast every wheel, then solve every wheel's
// suspension and tyre and push its body, then (after the rigid-body step) write the results back to the
// components. Wheels are grouped by body in instance-id order, so forces add up the same way on every run.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/detail/RayShapes.h"
#include "platform/physics/detail/TyreModel.h"
#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {

// The wheel's cast: boxes, spheres and capsules (also as the children of a body's compound) are tested exactly
// while the broadphase offers them, and left out of Bullet's own test; triangle meshes and convex hulls take
// Bullet's path.
struct WheelRayCallback final : btCollisionWorld::RayResultCallback {
    const World* world = nullptr;
    const Rigidbody* ownBody = nullptr;
    std::int32_t mask = -1;
    btVector3 from, to;
    Collider* collider = nullptr;
    btVector3 normal;

    bool Admits(const Collider* c) const {
        return c && !c->isTrigger() && ((mask >> c->gameObject()->layer()) & 1);
    }
    void Offer(float fraction, const btCollisionObject* obj, Collider* c, const btVector3& n) {
        if (collider && fraction >= m_closestHitFraction) return;
        m_closestHitFraction = fraction;
        m_collisionObject = obj;
        collider = c;
        normal = n;
    }
    // Tests the object exactly when all its shapes are primitives; false when Bullet has to.
    bool TestExactly(const btCollisionObject* obj, const Actor& a) {
        const btCollisionShape* shape = obj->getCollisionShape();
        float fraction = 1.0f;
        btVector3 n;
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            const int count = compound->getNumChildShapes();
            for (int i = 0; i < count; ++i)
                if (!IsPrimitive(*compound->getChildShape(i))) return false;
            for (int i = 0; i < count; ++i) {
                Collider* c = world->ColliderOf(a, i);
                if (!Admits(c)) continue;
                btTransform pose = obj->getWorldTransform() * compound->getChildTransform(i);
                if (RayTestPrimitive(*compound->getChildShape(i), pose, from, to, fraction, n) == PrimitiveRay::Hit)
                    Offer(fraction, obj, c, n);
            }
            return true;
        }
        if (!IsPrimitive(*shape)) return false;
        Collider* c = world->ColliderOf(a, -1);
        if (Admits(c) && RayTestPrimitive(*shape, obj->getWorldTransform(), from, to, fraction, n) == PrimitiveRay::Hit)
            Offer(fraction, obj, c, n);
        return true;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Actor* a = ActorOf(obj);
        if (!a || a->kind == ActorKind::Trigger) return false;
        if (ownBody && a->body == ownBody) return false;
        if (a->kind != ActorKind::Body && !((mask >> a->layer) & 1)) return false;
        // Bullet asks this of each object the ray's broadphase walk meets; the callback is not const to its owner.
        return !const_cast<WheelRayCallback*>(this)->TestExactly(obj, *a);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Actor* a = ActorOf(r.m_collisionObject);
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world->ColliderOf(*a, child);
        if (!Admits(c) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        Offer(float(r.m_hitFraction), r.m_collisionObject, c,
              normalInWorldSpace ? r.m_hitNormalLocal
                                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
        return r.m_hitFraction;
    }
};

bool Steps(const WheelCollider& w) { return !w.destroyed() && w.isActiveAndEnabled(); }

float InvEffectiveMass(const btRigidBody* body, const btVector3& rel, const btVector3& dir) {
    btVector3 rxd = rel.cross(dir);
    return body->getInvMass() * dir.dot(body->getLinearFactor() * dir) +
           rxd.dot((body->getInvInertiaTensorWorld() * rxd) * body->getAngularFactor());
}

}  // namespace

void World::SortWheels() {
    if (wheelsSorted_) return;
    // Grouped by body, in a fixed order (instance ids) so that forces add up the same way every run.
    std::sort(wheels_.begin(), wheels_.end(), [](const WheelCollider* x, const WheelCollider* y) {
        int bx = x->body_ ? x->body_->GetInstanceID() : -1, by = y->body_ ? y->body_->GetInstanceID() : -1;
        return bx != by ? bx < by : x->GetInstanceID() < y->GetInstanceID();
    });
    for (std::size_t i = 0; i < wheels_.size(); ++i) wheels_[i]->index_ = int(i);
    wheelsSorted_ = true;
}

// Phase 1: which wheels step, and the ground each one finds.
void World::CastWheels() {
    SortWheels();
    wheelScratch_.resize(wheels_.size());
    std::size_t i = 0;
    while (i < wheels_.size()) {
        Rigidbody* rb = wheels_[i]->body_;
        std::size_t end = i;
        while (end < wheels_.size() && wheels_[end]->body_ == rb) ++end;
        btRigidBody* b = rb && rb->state_->inWorld ? rb->state_->rb.get() : nullptr;
        for (std::size_t k = i; k < end; ++k) {
            WheelScratch& s = wheelScratch_[k];
            s.w = wheels_[k];
            s.body = b;
            s.mode = WheelScratch::Mode::Off;
            s.hit = false;
            s.grounded = 0;
        }
        if (!b) {
            i = end;
            continue;
        }
        const bool kinematic = rb->isKinematic_;
        bool command = false;
        for (std::size_t k = i; k < end; ++k) {
            WheelCollider& w = *wheels_[k];
            if (!Steps(w)) continue;
            if (w.commandChanged_ || w.motorTorque_ != 0.0f || w.brakeTorque_ != 0.0f || w.steerAngle_ != 0.0f)
                command = true;
            w.commandChanged_ = false;
        }
        if (command && !kinematic) b->activate(true);
        if (!kinematic && !b->isActive()) {
            // A sleeping body: the wheels keep their contact and stand still.
            for (std::size_t k = i; k < end; ++k) wheelScratch_[k].mode = WheelScratch::Mode::Asleep;
            i = end;
            continue;
        }

        int grounded = 0;
        for (std::size_t k = i; k < end; ++k) {
            WheelCollider& w = *wheels_[k];
            WheelScratch& s = wheelScratch_[k];
            if (!Steps(w)) continue;
            s.mode = WheelScratch::Mode::Live;
            s.kinematic = kinematic;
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
            cb.from = s.attach;
            cb.to = to;
            cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                         btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            world_->rayTest(s.attach, to, cb);
            if (cb.collider) {
                s.hit = true;
                s.distance = float(cb.m_closestHitFraction) * length;
                s.normal = cb.normal.length2() > 1e-12f ? cb.normal.normalized() : s.up;
                s.collider = cb.collider;
                s.object = cb.m_collisionObject;
                ++grounded;
            }
        }
        for (std::size_t k = i; k < end; ++k) wheelScratch_[k].grounded = grounded;
        i = end;
    }
}

// Phase 2: suspension and tyre forces of every live wheel, pushed onto its body (and a dynamic ground body).
void World::SolveWheels(float dt) {
    for (WheelScratch& s : wheelScratch_) {
        if (s.mode != WheelScratch::Mode::Live) continue;
        WheelCollider& w = *s.w;
        btRigidBody* b = s.body;
        const float r = std::max(w.radius_, 1e-3f);
        const float inertia = std::max(0.5f * w.mass_ * r * r, 1e-4f);
        if (!s.hit) {
            s.omega = IntegrateFreeSpin(w.omega_, dt, inertia, w.motorTorque_, w.brakeTorque_, w.wheelDampingRate_);
            continue;
        }
        const btVector3 com = b->getCenterOfMassPosition();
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
        btVector3 groundVel(0, 0, 0);
        if (groundMoves) groundVel = ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
        btVector3 vPoint = b->getVelocityInLocalPoint(point - com) - groundVel;
        btVector3 vAttach = b->getVelocityInLocalPoint(s.attach - com) - groundVel;

        const JointSpring& sp = w.spring_;
        const float rest = std::clamp(sp.targetPosition, 0.0f, 1.0f) * travel;
        const float compressionRate = -float(vAttach.dot(s.up));
        float fs = sp.spring * (compression - rest) + sp.damper * compressionRate;
        fs += 4.0f * sp.spring * beyond;
        fs = std::max(0.0f, fs);

        // Force point: up the suspension axis from the bottom of the wheel at its rest position.
        btVector3 app = s.attach - s.up * ((travel - rest) + r) + s.up * w.forceAppPointDistance_;
        btVector3 rel = app - com;

        TyreInput in;
        in.dt = dt;
        in.load = fs;
        in.vLong = float(vPoint.dot(f));
        in.vLat = float(vPoint.dot(side));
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
        in.guessLong = w.forceLong_;
        in.guessLat = w.forceLat_;
        float share = 2.0f * float(std::max(s.grounded, 1));
        if (!s.kinematic) {
            in.invMassLong = share * InvEffectiveMass(b, rel, f);
            in.invMassLat = share * InvEffectiveMass(b, rel, side);
        }
        if (groundDynamic) {
            btVector3 grel = app - ground->getCenterOfMassPosition();
            in.invMassLong += InvEffectiveMass(ground, grel, f);
            in.invMassLat += InvEffectiveMass(ground, grel, side);
        }
        TyreOutput out;
        if (s.kinematic) {
            // No forces: the wheel spins freely and reports the slips of its motion.
            out.omega = IntegrateFreeSpin(w.omega_, dt, inertia, w.motorTorque_, w.brakeTorque_, w.wheelDampingRate_);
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
        s.extension = ext;
        s.load = fs;
        s.point = point;
        s.forward = f;
        s.side = side;
        s.omega = out.omega;
        s.forceLong = out.forceLong;
        s.forceLat = out.forceLat;
        s.forwardSlip = out.forwardSlip;
        s.sidewaysSlip = out.sidewaysSlip;
        s.stickLong = out.stickLong;
        s.stickLat = out.stickLat;
    }
}

// Phase 3: what the components report until the next step.
void World::WriteWheels(float dt) {
    for (WheelScratch& s : wheelScratch_) {
        WheelCollider& w = *s.w;
        if (s.mode == WheelScratch::Mode::Asleep) {
            w.omega_ = 0.0f;
            w.rpm_ = 0.0f;
            continue;
        }
        if (s.mode == WheelScratch::Mode::Off || !s.hit) {
            w.grounded_ = false;
            w.forceLong_ = w.forceLat_ = 0.0f;
            w.hit_ = WheelHit{};
            w.extension_ = w.suspensionDistance_;
            w.stickLong_ = w.stickLat_ = 0.0f;
        }
        if (s.mode == WheelScratch::Mode::Off) {
            w.omega_ = 0.0f;
            w.rpm_ = 0.0f;
            continue;
        }
        w.omega_ = s.omega;
        if (s.hit) {
            w.stickLong_ = s.stickLong;
            w.stickLat_ = s.stickLat;
            w.forceLong_ = s.forceLong;
            w.forceLat_ = s.forceLat;
            w.grounded_ = true;
            w.extension_ = s.extension;
            WheelHit& h = w.hit_;
            h.point = FromBt(s.point);
            h.normal = FromBt(s.normal);
            h.forwardDir = FromBt(s.forward);
            h.sidewaysDir = FromBt(s.side);
            h.force = s.load;
            h.forwardSlip = s.forwardSlip;
            h.sidewaysSlip = s.sidewaysSlip;
            if (h.collider.get() != s.collider) h.collider = Ref<Collider>(s.collider);
        }
        w.rpm_ = w.omega_ * (60.0f / SIMD_2_PI);
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.rpm_ * 6.0f * dt, 360.0f);
        if (w.spinAngle_ < 0.0f) w.spinAngle_ += 360.0f;
    }
}

}  // namespace engine::physics_detail
