#pragma once
// Kyvo_WheelCollider: one wheel of a Kyvo_CarControllerV3 car, over the physics wheel (engine::WheelCollider) on
// the same object.
//
// Every frame (ManualUpdate, from the controller's frame step) it turns the controller's state into motor, brake
// and steering commands (traction control and ABS per wheel, ESP braking), places the visible wheel and lays skid
// marks. Every physics step (ManualFixedUpdate) it reads the ground contact, converts the wheel's rpm to a road
// speed and adapts its friction to the ground type under it, at most every 0.1 s.
//
// It is also a damageable part: it loses health in collisions, wobbles when damaged and can fall off in free
// drive (Destroy). A wheel that fell off is gone: its object is destroyed with the physics wheel, and the
// controller's references to it read as none.
//
// On a kinematic car body the physics wheel keeps its contact up to date and applies no force; this wheel still
// reads that contact, so a frozen car (before a countdown ends) knows its ground.
#include <memory>
#include <vector>

#include "core/GameSettings.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelFrictionCurve.h"
#include "vehicle/CarPart.h"
#include "vehicle/VehicleHooks.h"

class CarComponents;
class Kyvo_CarControllerV3;
class Kyvo_Skidmarks;
class WheelModel;
namespace engine {
class Transform;
}

class Kyvo_WheelCollider : public CarPart {
public:
    engine::Ref<engine::WheelCollider> wheelCollider;  // found at creation: the physics wheel on this object
    engine::Ref<CarComponents> comps;                  // found at creation: the car's hub among the parents
    bool visibleWheel = true;   // the wheel can still fall off
    bool leftWheel = false;     // local x < 0
    bool frontWheel = false;    // local z > 0
    std::vector<engine::Ref<Kyvo_WheelCollider>> allWheelColliders;  // the car's other wheels
    engine::Ref<WheelModel> wheelModel;                 // the visible wheel (bound by itself or the assembly)
    engine::Ref<engine::Transform> wheelModelParentTransform;  // its steering pivot
    float camber = 0.0f;  // degrees, written by the assembly; the wheel steps do not use it
    float radius = 0.0f;  // m, copied from the physics wheel at creation
    float suspensionDistance = 0.0f;  // m, copied at creation (the anti-roll bars read the live travel)
    float torquePercentage = 0.0f;    // share of the engine torque (drive type)
    float tyreFrictionFactorLong = 1.0f, tyreFrictionFactorLat = 1.0f;  // this axle's tyre factors
    float fowFrictionMod = 0.0f, sidFrictionMod = 0.0f;  // stiffness offsets (rear wheels of rear-drive cars)
    engine::WheelFrictionCurve forwardFrictionCurve, sidewaysFrictionCurve;  // pushed at each ground refresh
    float minForwardStiffness = 0.75f, maxForwardStiffness = 1.0f;   // bounds of the drift curves
    float minSidewaysStiffness = 0.75f, maxSidewaysStiffness = 1.0f;
    GameSettings::GroundType gT;        // the ground type under the wheel
    float nextphysMatUpdate = -1.0f;    // game time of the next ground-type refresh
    bool currentGrounded = false;       // touched ground in the last physics step
    engine::WheelHit currentGroundHit;  // the last contact; zero when not grounded
    float wheelRPMToSpeed = 0.0f;       // the wheel's signed road speed (km/h scale)
    float wheelSlipAmountForward = 0.0f, wheelSlipAmountSideways = 0.0f, totalSlip = 0.0f;
    engine::Ref<Kyvo_Skidmarks> skidmarks;  // the scene's skid-mark layer, found (or made) at creation
    int lastSkidmark = -1;              // the wheel's last skid-mark section, -1 when the trail is broken
    float skidWidth = 0.275f;           // m; replaced at the first frame
    engine::Ref<engine::Transform> psSpawn;   // created at creation: where skid particles start
    std::shared_ptr<ParticleEmitterRecord> psS;  // this wheel's skid emitter (id 2)
    float wheelRotation = 0.0f, oldSteerAngle = 0.0f;  // shown spin and steering angles (degrees)
    float wobbleMaxAngle = 5.0f;        // degrees at full damage
    float wobbleFactor = 0.0f;          // 0 healthy .. 1 destroyed
    engine::Vector2 wobble, wobbleTarget;

    // ---- operations ---------------------------------------------------------------------------------------
    void ManualUpdate();
    void ManualFixedUpdate(float deltaTime);
    void SkidMarks(const engine::Vector3& vel);
    // The wheel falls off; only while visibleWheel.
    void Destroy();
    void UpdateWheelModelParentTransform();
    // A copy of the curve with these four values (the stiffness stays).
    static engine::WheelFrictionCurve SetFrictionCurves(engine::WheelFrictionCurve curve, float extremumSlip,
                                                        float extremumValue, float asymptoteSlip,
                                                        float asymptoteValue);
    // True when the car is above its top speed or its engine does not run.
    bool OverTorque() const;
    // The drive share from the car's drive type (and the rear-drive stiffness offsets).
    void ApplyDriveShare();
    // Takes the controller's tyre factors of this axle anew (after the assembly set them).
    void RefreshTyreFactors();
    // Forces a ground-type refresh at the next grounded physics step (friction changes reach the wheel then).
    void RefreshGroundNow() { nextphysMatUpdate = -1.0f; }

    // The creation steps; idempotent, so that the controller can run them before it applies a preset
    // whatever the order of the creation hooks.
    void EnsureCreated();
    Kyvo_CarControllerV3* controller() const;

    // ---- CarPart ----------------------------------------------------------------------------------------
    void PartStart() override;
    void Hit(float damage, bool isPlayer) override;

    void OnCreate() override { EnsureCreated(); }
    void OnDestroyed() override;

private:
    void WheelAlign();
    void Frictions();
    void DriftCurves();
    bool setUp_ = false;
    const GameSettings::GroundType* groundSource_ = nullptr;  // where gT was copied from
};
