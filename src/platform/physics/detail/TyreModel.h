#pragma once
// The tyre and wheel-spin model of the physics wheel, free of the engine and of Bullet so that it can be
// tested on its own. One call solves one wheel for one physics step.
//
// The contact is solved implicitly: the longitudinal force F and the end-of-step spin and patch velocity are
// found together, F = curve((r*omega' - v') / vs) * stiffness * load, where omega' follows from the motor, the
// brake (which stops the spin but never reverses it), the damping and the reaction torque -F*r, and v' from
// the body's effective mass at the contact. The lateral force is solved the same way. This keeps the stiff
// low-speed case (heavy wheel, 0.02 s step) stable: a braked car comes to rest without jitter, a free wheel
// rolls without losing speed, and the slips the game reads do not oscillate from step to step.
//
// Below `kStickSpeed` a patch displacement (how far the body slid relative to the tyre surface while it should
// have stuck) feeds back as a velocity bias, so a parked or braked car on a slope holds its place instead of
// creeping by the gravity of one step.
#include "platform/physics/WheelFrictionCurve.h"

namespace engine::physics_detail {

// Speed below which slips are measured against this speed instead of the contact speed (m/s).
inline constexpr float kSlipSpeedEpsilon = 1.0f;
// Contact speed below which the stick feedback acts (m/s).
inline constexpr float kStickSpeed = 0.5f;
// Fraction of the patch displacement corrected per step.
inline constexpr float kStickGain = 0.2f;

struct TyreInput {
    float dt = 0.02f;
    float load = 0.0f;        // N, >= 0
    float vLong = 0.0f;       // contact velocity along the rolling direction (m/s), relative to the ground
    float vLat = 0.0f;        // contact velocity along the axle direction (m/s)
    float omega = 0.0f;       // spin at the start of the step (rad/s), positive rolling forward
    float radius = 0.5f;
    float inertia = 1.0f;     // spin inertia (kg m^2), > 0
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f; // >= 0
    float dampingRate = 0.0f; // >= 0
    float invMassLong = 0.0f; // 1 / effective body mass at the contact along the rolling direction; 0: immovable
    float invMassLat = 0.0f;  // the same along the axle
    float stickLong = 0.0f;   // patch displacement (m), see above
    float stickLat = 0.0f;
    // Where the solve starts: the forces of the wheel's last step (0 for a wheel that just touched down). The
    // result does not depend on them beyond the solve's tolerance; a good start saves iterations.
    float guessLong = 0.0f;
    float guessLat = 0.0f;
    WheelFrictionCurve forward;
    WheelFrictionCurve sideways;
};

struct TyreOutput {
    float omega = 0.0f;         // spin at the end of the step
    float forceLong = 0.0f;     // force on the body along the rolling direction (N)
    float forceLat = 0.0f;      // force on the body along the axle direction (N)
    float forwardSlip = 0.0f;   // > 0 wheelspin, < 0 braking or locked
    float sidewaysSlip = 0.0f;  // > 0 when the patch slides towards the axle's +x
    float stickLong = 0.0f;     // updated patch displacements
    float stickLat = 0.0f;
};

TyreOutput SolveTyre(const TyreInput& in);

// The slope of the curve's value at slip magnitude s (d Evaluate / d s for s >= 0).
float CurveSlope(const WheelFrictionCurve& c, float s);

// Spin of a wheel without ground contact over one step: I dw/dt = T - brake - d w (implicit).
float IntegrateFreeSpin(float omega, float dt, float inertia, float motorTorque, float brakeTorque,
                        float dampingRate, float reactionTorque = 0.0f);

}  // namespace engine::physics_detail
