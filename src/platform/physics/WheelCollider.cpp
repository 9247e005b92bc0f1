/*
 * Holds a wheel's settings, its commands and the results of the last physics step, while the world
 * does the casting and the tyre solve on these fields. Setters replace non-finite input, clamp
 * where needed and, if the change must act on a resting car, wake the body. Queries only read what
 * the last step left.
 */
#include "platform/physics/WheelCollider.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/World.h"

namespace engine {

using physics_detail::World;

WheelCollider::WheelCollider() = default;
WheelCollider::~WheelCollider() {
    if (index_ >= 0 && World::exists()) World::Get().Unregister(this);
}

void WheelCollider::OnEnable() {
    World::Get().Register(this);
    // Comes after Register, since the world resolves body_ there and Wake needs it.
    Wake();
}

void WheelCollider::OnDisable() {
    if (World::exists()) World::Get().Unregister(this);
    // Results of the last step are cleared so that queries do not report old contact. spinAngle_
    // is kept, so the wheel's drawn rotation does not jump.
    grounded_ = false;
    hit_ = WheelHit{};
    omega_ = 0.0f;
    rpm_ = 0.0f;
    extension_ = suspensionDistance_;
}

float WheelCollider::Finite(float v, const char* what) {
    if (std::isfinite(v)) return v;
    Log::Warningf("WheelCollider.{}: non-finite value {} taken as 0", what, v);
    return 0.0f;
}

void WheelCollider::Wake() {
    commandChanged_ = true;
    if (body_) body_->WakeUp();
}

void WheelCollider::SetRadius(float r) { radius_ = std::max(Finite(r, "radius"), 0.0f); Wake(); }
// The small minimum keeps the wheel's mass, and with it the spin inertia, from being zero.
void WheelCollider::SetMass(float m) { mass_ = std::max(Finite(m, "mass"), 1e-4f); }
void WheelCollider::SetSuspensionDistance(float d) {
    suspensionDistance_ = std::max(Finite(d, "suspensionDistance"), 0.0f);
    Wake();
}
void WheelCollider::SetSuspensionSpring(const JointSpring& s) {
    spring_.spring = std::max(Finite(s.spring, "suspensionSpring.spring"), 0.0f);
    spring_.damper = std::max(Finite(s.damper, "suspensionSpring.damper"), 0.0f);
    spring_.targetPosition = Finite(s.targetPosition, "suspensionSpring.targetPosition");
    Wake();
}
void WheelCollider::SetForceAppPointDistance(float d) { forceAppPointDistance_ = Finite(d, "forceAppPointDistance"); }
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& c) { forward_ = c; Wake(); }
void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& c) { sideways_ = c; Wake(); }
void WheelCollider::SetWheelDampingRate(float rate) {
    wheelDampingRate_ = std::max(Finite(rate, "wheelDampingRate"), 0.0f);
}

void WheelCollider::SetMotorTorque(float torque) {
    torque = Finite(torque, "motorTorque");
    // Only a changed torque wakes the body, so game code can write the same value every frame and
    // a parked car still falls asleep.
    if (torque != motorTorque_) Wake();
    motorTorque_ = torque;
}
void WheelCollider::SetBrakeTorque(float torque) {
    // Clamped before the comparison, so -50 on a released brake counts as 0 and wakes nothing.
    torque = std::max(Finite(torque, "brakeTorque"), 0.0f);
    if (torque != brakeTorque_) Wake();
    brakeTorque_ = torque;
}
void WheelCollider::SetSteerAngle(float degrees) {
    degrees = Finite(degrees, "steerAngle");
    if (degrees != steerAngle_) Wake();
    steerAngle_ = degrees;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_ || !isActiveAndEnabled()) {
        hit = WheelHit{};
        return false;
    }
    hit = hit_;
    return true;
}

Vector3 WheelCollider::WorldPosition() const {
    const Transform& t = *transform();
    // In the air or disabled, the wheel hangs at full extension. With the attach point at height 1
    // and an upright car, an extension of 0.2 puts the centre at 0.8.
    float ext = (isActiveAndEnabled() && grounded_) ? extension_ : suspensionDistance_;
    return t.position() - (t.rotation() * Vector3::up()) * ext;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    position = WorldPosition();
    // The order matters: spin turns about the axle first, then steering turns the spinning wheel,
    // then the attach rotation places both in the world.
    rotation = transform()->rotation() * Quaternion::AngleAxis(steerAngle_, Vector3::up()) *
               Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

float WheelCollider::sprungMass() const {
    return World::exists() ? World::Get().SprungMass(*this) : 0.0f;
}

Rigidbody* WheelCollider::attachedRigidbody() const { return body_; }

}  // namespace engine
