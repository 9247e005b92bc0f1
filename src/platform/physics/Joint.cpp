/*
 * Stores joint settings and leaves the constraint itself to the physics World. Enabling registers
 * the joint, while disabling or destroying it unregisters it if the World still exists. Setters
 * write their field and then call Changed(), which flags the joint for rebuilding and, once
 * registered, marks the World's structure.
 */
#include "platform/physics/Joint.h"

#include <cmath>

#include "platform/io/Log.h"
#include "platform/physics/detail/World.h"

namespace engine {

using physics_detail::JointState;
using physics_detail::World;

Joint::Joint() : state_(std::make_unique<JointState>()) {}
Joint::~Joint() {
    if (state_ && state_->registered && World::exists()) World::Get().Unregister(this);
}

void Joint::OnEnable() { World::Get().Register(this); }
void Joint::OnDisable() {
    if (World::exists()) World::Get().Unregister(this);
}

void Joint::Changed() {
    state_->dirty = true;
    if (state_->registered) World::Get().MarkStructure();
}

void Joint::SetConnectedBody(Rigidbody* body) { connectedBody_ = Ref<Rigidbody>(body); Changed(); }
void Joint::SetAnchor(const Vector3& a) { anchor_ = a; Changed(); }
void Joint::SetAxis(const Vector3& a) { axis_ = a; Changed(); }
void Joint::SetBreakForce(float f) {
    // NaN keeps the previous limit and triggers no rebuild; infinity, the default, is accepted.
    if (std::isnan(f)) return;
    breakForce_ = f;
    Changed();
}
void Joint::SetEnableCollision(bool on) { enableCollision_ = on; Changed(); }

void HingeJoint::SetUseLimits(bool on) { useLimits_ = on; Changed(); }
void HingeJoint::SetLimits(const JointLimits& l) { limits_ = l; Changed(); }

// Reads 0 degrees when no World exists.
float HingeJoint::angle() const { return World::exists() ? World::Get().HingeAngle(*this) : 0.0f; }

void ConfigurableJoint::SetConnectedAnchor(const Vector3& a) { connectedAnchor_ = a; Changed(); }
void ConfigurableJoint::SetSecondaryAxis(const Vector3& a) { secondaryAxis_ = a; Changed(); }

}  // namespace engine
