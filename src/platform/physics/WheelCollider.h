#pragma once
// WheelCollider: the suspension-and-tyre ray-cast wheel of a car.
//
// The wheel sits on its own object below the object of the car's Rigidbody and pushes that body. Its transform
// is the suspension attach point: local -y is the suspension direction, local +z the rolling direction before
// steering, local +x the axle. It has no collision shape; it senses the ground with one ray from the attach
// point along -y over suspensionDistance + radius. The ray ignores triggers and every collider of its own
// body, and hits the layers that the collision matrix lets the wheel object's layer collide with.
//
// Each physics step (after the behaviours' physics-step hooks, before the rigid-body step), for each enabled
// wheel: cast; suspension force Fs = max(0, spring (x - targetPosition * suspensionDistance) + damper dx/dt)
// with x the compression from full extension; the tyre forces from the two friction curves, solved
// implicitly together with the wheel spin (see docs/physics.md); forces applied at the force application
// point. Queries report the state of the last completed step.
//
// Commands keep their value until rewritten; a non-finite command is taken as 0 (with a warning). A disabled
// wheel casts nothing, pushes nothing, is not grounded and has rpm 0. On a kinematic body the wheel casts and
// reports its contact and spins freely, but applies no force.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/WheelFrictionCurve.h"

namespace engine {

class Collider;
class Rigidbody;
namespace physics_detail {
class World;
}

struct JointSpring {
    float spring = 35000.0f;       // N/m
    float damper = 4500.0f;        // N s/m
    float targetPosition = 0.5f;   // 0 = spring relaxed at full extension .. 1 = relaxed at full compression
};

struct WheelHit {
    Vector3 point;               // where the cast meets the ground, on the suspension axis
    Vector3 normal;              // ground normal
    Vector3 forwardDir;          // rolling direction in the contact plane
    Vector3 sidewaysDir;         // axle direction in the contact plane
    float force = 0.0f;          // suspension force (N)
    float forwardSlip = 0.0f;    // > 0 wheelspin, < 0 braking or locked
    float sidewaysSlip = 0.0f;   // > 0 when the contact patch slides towards the wheel's right (+x)
    Ref<Collider> collider;      // the ground collider
};

class WheelCollider final : public Behaviour {
public:
    WheelCollider();
    ~WheelCollider() override;

    // --- configuration ------------------------------------------------------------------------------------------
    float radius() const { return radius_; }
    void SetRadius(float r);
    // Wheel mass (kg); the spin inertia is 0.5 m r^2.
    float mass() const { return mass_; }
    void SetMass(float m);
    float suspensionDistance() const { return suspensionDistance_; }
    void SetSuspensionDistance(float d);
    JointSpring suspensionSpring() const { return spring_; }
    void SetSuspensionSpring(const JointSpring& s);
    // Where the forces act, measured up the suspension axis from the bottom of the wheel at its rest position.
    float forceAppPointDistance() const { return forceAppPointDistance_; }
    void SetForceAppPointDistance(float d);
    // Copies; a set replaces the whole curve.
    WheelFrictionCurve forwardFriction() const { return forward_; }
    void SetForwardFriction(const WheelFrictionCurve& c);
    WheelFrictionCurve sidewaysFriction() const { return sideways_; }
    void SetSidewaysFriction(const WheelFrictionCurve& c);
    // Spin damping torque -rate * omega (N m s).
    float wheelDampingRate() const { return wheelDampingRate_; }
    void SetWheelDampingRate(float rate);

    // --- commands -----------------------------------------------------------------------------------------------
    float motorTorque() const { return motorTorque_; }
    void SetMotorTorque(float torque);
    float brakeTorque() const { return brakeTorque_; }
    void SetBrakeTorque(float torque);  // negative values count as 0
    // Degrees, positive to the right, about the wheel's local up axis.
    float steerAngle() const { return steerAngle_; }
    void SetSteerAngle(float degrees);

    // --- queries (state of the last completed physics step) -----------------------------------------------------
    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    // False with a zeroed hit when not grounded.
    bool GetGroundHit(WheelHit& hit) const;
    // Centre of the wheel at its current compression; attach rotation x steer x spin about the axle.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // The position GetWorldPose gives, without the rotation.
    Vector3 WorldPosition() const;
    // The share of the body's mass this wheel carries (body mass / its wheel count); 0 without a body.
    float sprungMass() const;
    // The body the wheel pushes (nearest Rigidbody among the parents), or nullptr.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class physics_detail::World;
    friend struct PhysicsRegistration;
    void Wake();
    static float Finite(float v, const char* what);

    float radius_ = 0.5f;
    float mass_ = 20.0f;
    float suspensionDistance_ = 0.3f;
    JointSpring spring_;
    float forceAppPointDistance_ = 0.0f;
    WheelFrictionCurve forward_ = DefaultForwardFriction();
    WheelFrictionCurve sideways_ = DefaultSidewaysFriction();
    float wheelDampingRate_ = 0.25f;

    float motorTorque_ = 0.0f;
    float brakeTorque_ = 0.0f;
    float steerAngle_ = 0.0f;

    // Simulation state.
    float omega_ = 0.0f;
    float rpm_ = 0.0f;
    float spinAngle_ = 0.0f;  // degrees
    float extension_ = 0.0f;  // current suspension extension (m)
    float stickLong_ = 0.0f, stickLat_ = 0.0f;
    float forceLong_ = 0.0f, forceLat_ = 0.0f;
    // The attach pose relative to the body's object, as of the transform version poseVersion_.
    Vector3 localPosition_;
    Quaternion localRotation_;
    std::uint32_t poseVersion_ = 0;
    // The static share of the body's weight the spring carries (N), as of the body's share stamp.
    float preload_ = 0.0f;
    const Rigidbody* shareBody_ = nullptr;
    std::uint32_t shareStamp_ = 0;  // the tyre forces of the last step (where the next solve starts)
    bool grounded_ = false;
    bool commandChanged_ = false;
    WheelHit hit_;
    Rigidbody* body_ = nullptr;  // resolved by the world while registered
    int index_ = -1;             // in the world's wheel list
};

}  // namespace engine
