/*
 * Stores a body's settings in plain fields and mirrors them into a Bullet rigid body once the
 * world has made one. Property setters clean their input, store it, then push it to the Bullet
 * body if there is one, so values set earlier wait in the fields. Velocity setters, forces and
 * Sleep first let the world take in pending structural changes, then act on the Bullet body
 * directly. Velocity getters prefer the Bullet body and fall back to the stored values. Pushes on
 * a kinematic body are dropped.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "platform/physics/detail/World.h"

namespace engine {

using physics_detail::BodyState;
using physics_detail::FromBt;
using physics_detail::ToBt;
using physics_detail::World;

namespace {
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool CheckFinite(const Vector3& v, const char* what) {
    if (Finite(v)) return true;
    Log::Warningf("Rigidbody.{}: ignored a non-finite value", what);
    return false;
}
}  // namespace

// The state is created here and kept for the object's whole life, so the methods use state_
// without a null check. Whether the world has a body for it is told by state_->rb, which can be
// null.
Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {}
Rigidbody::~Rigidbody() {
    // A body still registered must leave the world, which would otherwise keep a pointer to a dead
    // object. The exists() test covers a world that is already gone at shutdown.
    if (state_ && state_->registered && World::exists()) World::Get().Unregister(this);
}

void Rigidbody::OnEnable() { World::Get().Register(this); }
void Rigidbody::OnDisable() {
    if (World::exists()) World::Get().Unregister(this);
}

// The pointer is read only after the sync, because the sync may change s.rb. It can still be null,
// for instance on a body that was never enabled, so callers test it.
static btRigidBody* Rigidbody_LiveBody(Rigidbody& /*rb*/, BodyState& s) {
    if (s.registered) World::Get().SyncStructure();
    return s.rb.get();
}

static void Refresh(Rigidbody& rb, BodyState& s) {
    if (s.rb) World::Get().ApplyBodyProperties(rb);
}

void Rigidbody::SetMass(float mass) {
    // The isfinite test is needed for NaN, which would pass the mass <= 0 comparison.
    if (!std::isfinite(mass) || mass <= 0.0f) {
        Log::Warningf("Rigidbody.mass: {} is not a positive mass, ignored", mass);
        return;
    }
    mass_ = mass;
    Refresh(*this, *state_);
}

Vector3 Rigidbody::centerOfMass() const {
    if (comSet_) return comLocal_;
    if (!state_->rb) return Vector3::zero();
    Vector3 s = transform()->lossyScale();
    Vector3 c = FromBt(state_->com);
    // The stored centre includes the object's scale, so it is divided out per axis: 3 on an axis
    // scaled by 2 gives 1.5. A zero scale yields 0 instead of a division by zero.
    return Vector3(s.x != 0 ? c.x / s.x : 0.0f, s.y != 0 ? c.y / s.y : 0.0f, s.z != 0 ? c.z / s.z : 0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3& localPoint) {
    if (!CheckFinite(localPoint, "centerOfMass")) return;
    comSet_ = true;
    comLocal_ = localPoint;
    // Syncing at once makes the new centre count for forces applied later in the same frame. An
    // unregistered body only keeps the value in its fields.
    if (state_->registered) {
        World& w = World::Get();
        w.MarkCompoundDirty(*this);
        w.Sync();
    }
}

void Rigidbody::ResetCenterOfMass() {
    comSet_ = false;
    if (state_->registered) {
        World& w = World::Get();
        w.MarkCompoundDirty(*this);
        w.Sync();
    }
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (state_->rb) return FromBt(state_->rb->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass());
}

void Rigidbody::SetDrag(float drag) {
    // NaN and infinity both become 0, so an infinite drag means no drag, not a frozen body.
    drag_ = std::isfinite(drag) ? std::max(drag, 0.0f) : 0.0f;
    Refresh(*this, *state_);
}
void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::isfinite(drag) ? std::max(drag, 0.0f) : 0.0f;
    Refresh(*this, *state_);
}
void Rigidbody::SetMaxAngularVelocity(float w) {
    // Infinity is accepted and means no cap. The field is read when SetAngularVelocity runs; the
    // current spin is not changed here.
    if (std::isnan(w)) return;
    maxAngularVelocity_ = std::max(w, 0.0f);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // Setting the same value again must not reach the code below, which would stop a moving
    // dynamic body.
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    if (state_->rb) {
        World& w = World::Get();
        if (!kinematic) {
            // Continue from rest where game code left the body.
            state_->rb->setLinearVelocity(btVector3(0, 0, 0));
            state_->rb->setAngularVelocity(btVector3(0, 0, 0));
        }
        w.ApplyBodyProperties(*this);
        w.MarkStructure();  // pairs allowed between bodies depend on it
    }
}

void Rigidbody::SetUseGravity(bool gravity) {
    useGravity_ = gravity;
    Refresh(*this, *state_);
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    detection_ = mode;
    Refresh(*this, *state_);
}

void Rigidbody::SetConstraints(int flags) {
    // Bits outside the freeze flags are dropped: 3 is stored as 2, which freezes position X only.
    constraints_ = flags & kFreezeAll;
    Refresh(*this, *state_);
}

Vector3 Rigidbody::velocity() const {
    return state_->rb ? FromBt(state_->rb->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!CheckFinite(v, "velocity")) return;
    // Stored even when no Bullet body exists, so velocity() returns it until there is one.
    velocity_ = v;
    if (auto* b = Rigidbody_LiveBody(*this, *state_)) {
        if (isKinematic_) return;
        // Bullet's linear factor scales each axis, so an axis with factor 0 gets no velocity.
        b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
        b->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    return state_->rb ? FromBt(state_->rb->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!CheckFinite(w, "angularVelocity")) return;
    angularVelocity_ = w;
    if (auto* b = Rigidbody_LiveBody(*this, *state_)) {
        if (isKinematic_) return;
        btVector3 bw = ToBt(w) * b->getAngularFactor();
        // Caps the length and keeps the axis: with a maximum of 7, a spin of (0, 14, 0) has 196 >
        // 49 and is scaled by 0.5 to (0, 7, 0).
        if (bw.length2() > maxAngularVelocity_ * maxAngularVelocity_ && bw.length2() > 0)
            bw *= maxAngularVelocity_ / bw.length();
        b->setAngularVelocity(bw);
        b->activate(true);
    }
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Bullet expects the offset from the centre of mass in world axes and returns v + w x offset.
    // With v (1, 0, 0), w (0, 2, 0) and offset (0, 0, 1) the result is (3, 0, 0).
    if (auto* b = state_->rb.get())
        return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
    return velocity_;
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!CheckFinite(force, "AddForce")) return;
    btRigidBody* b = Rigidbody_LiveBody(*this, *state_);
    if (!b || isKinematic_) return;
    btVector3 f = ToBt(force);
    // Bullet adds forces up until the step but applies impulses to the velocity at once, dividing
    // both by the mass. Multiplying by mass_ cancels that division: an acceleration of 3 on mass 2
    // becomes a force of 6.
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        case ForceMode::Acceleration: b->applyCentralForce(f * mass_); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(f * mass_); break;
    }
    // A sleeping body is not moved by the step, so the push has to wake it.
    b->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (!CheckFinite(force, "AddForceAtPosition") || !CheckFinite(position, "AddForceAtPosition")) return;
    btRigidBody* b = Rigidbody_LiveBody(*this, *state_);
    if (!b || isKinematic_) return;
    btVector3 f = ToBt(force);
    // The lever arm runs from the centre of mass, not from the object's origin; a push through the
    // centre of mass causes no spin.
    btVector3 rel = ToBt(position) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b->applyForce(f, rel); break;
        case ForceMode::Acceleration: b->applyForce(f * mass_, rel); break;
        case ForceMode::Impulse: b->applyImpulse(f, rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(f * mass_, rel); break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!CheckFinite(torque, "AddTorque")) return;
    btRigidBody* b = Rigidbody_LiveBody(*this, *state_);
    if (!b || isKinematic_) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        // Bullet's torque calls would bring in the inertia, so the angular velocity is changed
        // directly and at once: a torque of 10 with a step of 0.02 s adds 0.2 rad/s.
        case ForceMode::Acceleration: {
            float dt = Time::fixedDeltaTime();
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor() * dt);
            break;
        }
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(transform()->TransformDirection(torque), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (!std::isfinite(explosionForce) || !CheckFinite(explosionPosition, "AddExplosionForce") ||
        !std::isfinite(explosionRadius) || !std::isfinite(upwardsModifier))
        return;
    btRigidBody* b = Rigidbody_LiveBody(*this, *state_);
    if (!b || isKinematic_) return;
    World& w = World::Get();
    // The body's point closest to the explosion.
    Vector3 closest = FromBt(b->getCenterOfMassPosition());
    // Starting from the centre of mass gives a body without colliders a point too. A collider's
    // point replaces it only when strictly closer.
    float best = (closest - explosionPosition).sqrMagnitude();
    for (Collider* c : state_->children) {
        Vector3 p = w.ClosestPoint(*c, explosionPosition);
        float d = (p - explosionPosition).sqrMagnitude();
        if (d < best) {
            best = d;
            closest = p;
        }
    }
    float distance = std::sqrt(best);
    float scale = 1.0f;
    if (explosionRadius > 0.0f) {
        if (distance > explosionRadius) return;
        // At distance 4 with radius 10 the scale is 0.6, so a force of 500 pushes with 300.
        // Distance is measured from the real explosion position, not the lowered one.
        scale = 1.0f - distance / explosionRadius;
    }
    Vector3 from = explosionPosition - Vector3::up() * upwardsModifier;
    Vector3 dir = closest - from;
    // When the closest point coincides with the lowered centre there is no direction to normalise,
    // so the push runs towards the centre of mass, and straight up if that coincides as well.
    if (dir.sqrMagnitude() < 1e-12f) dir = FromBt(b->getCenterOfMassPosition()) - from;
    if (dir.sqrMagnitude() < 1e-12f) dir = Vector3::up();
    AddForceAtPosition(dir.normalized() * (explosionForce * scale), closest, mode);
}

bool Rigidbody::IsSleeping() const {
    const btRigidBody* b = state_->rb.get();
    return b && !isKinematic_ && !b->isActive();
}

void Rigidbody::Sleep() {
    btRigidBody* b = Rigidbody_LiveBody(*this, *state_);
    if (!b || isKinematic_) return;
    // The velocities are cleared first, as the sleeping state alone would keep them and the body
    // would resume its motion on waking.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    // Takes in no structural changes, unlike the force methods, and does nothing without a Bullet
    // body.
    if (btRigidBody* b = state_->rb.get()) b->activate(true);
}

}  // namespace engine
