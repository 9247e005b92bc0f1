#pragma once
// Kyvo_CarControllerSimple: the lighter controller of the free-drive police chasers, with its own wheels
// (Kyvo_WheelColliderSimple). A traffic police car carries it switched off and turns it on when the player hits
// it; a sensor-steered driver then writes gasInput, brakeInput and steerInput every frame.
//
// Unlike the full controller it runs on its own frame and physics hooks (only while enabled), drives all four
// wheels, has one fixed gear table without torque curves, and no boost, lean, skid marks or sound. The gearbox
// and the clutch run at frame rate, the engine, brakes and aids every physics step.
//
// The driver writes the raw pedals (gasInput, brakeInput); the effective pedals the wheels get are _gasInput()
// and _brakeInput(). The engine restart and the gearbox read the raw pedals, so that a switched-off engine starts
// again on throttle.
//
// Units: km/h, rpm, degrees, N m, seconds.
#include <array>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelFrictionCurve.h"

namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine
class Kyvo_CarControllerSimple;

class Kyvo_WheelColliderSimple : public engine::Behaviour {
public:
    engine::Ref<Kyvo_CarControllerSimple> carController;  // the controller among the parents
    engine::Ref<engine::Rigidbody> rigid;                 // the car's body
    engine::Ref<engine::Transform> wheelModel;            // set by the controller
    float steerAngle = 0.0f;
    bool isGrounded = false;
    float rpm = 0.0f;
    float wheelRPMToSpeed = 0.0f;  // signed road speed (km/h scale)
    float wheelSlipAmountSideways = 0.0f, wheelSlipAmountForward = 0.0f, totalSlip = 0.0f;
    float orgForwardStiffness = 1.0f, orgSidewaysStiffness = 1.0f;  // read at creation
    engine::WheelFrictionCurve forwardFrictionCurve, sidewaysFrictionCurve;
    bool frontWheel = false;  // local z > 0
    engine::Vector3 wheelWorldPosition;
    engine::Quaternion wheelWorldRotation;
    engine::Vector3 wheelLocalEuler;
    engine::WheelHit wheelHit;  // the last ground contact (zero when airborne)

    // The physics wheel on this object (found on first use and kept).
    engine::WheelCollider* wheelCollider();

    void UpdateModel();
    void FixedStep();
    void Destroy();
    void EnsureCreated();

    void OnCreate() override { EnsureCreated(); }
    void OnStart() override;

private:
    engine::Ref<engine::WheelCollider> wheelCollider_;
    bool setUp_ = false;
};

class Kyvo_CarControllerSimple : public engine::Behaviour {
public:
    // ---- inputs (the driver writes them every frame) --------------------------------------------------------
    float gasInput = 0.0f, brakeInput = 0.0f, steerInput = 0.0f, handbrakeInput = 0.0f;

    // ---- template data --------------------------------------------------------------------------------------
    engine::Ref<Kyvo_WheelColliderSimple> FrontLeftWheelCollider, FrontRightWheelCollider, RearLeftWheelCollider,
        RearRightWheelCollider;
    engine::Ref<engine::Transform> FrontLeftWheelTransform, FrontRightWheelTransform, RearLeftWheelTransform,
        RearRightWheelTransform;
    std::vector<engine::Ref<Kyvo_WheelColliderSimple>> extraWheels;       // updated, not driven
    std::vector<engine::Ref<Kyvo_WheelColliderSimple>> allWheelColliders;  // found at creation
    engine::Ref<engine::Transform> COM;
    engine::Ref<engine::Rigidbody> rigid;  // found at creation

    float engineTorque = 3000.0f;   // N m scale
    float brakeTorque = 2500.0f;    // N m
    float maxEngineRPM = 7000.0f;   // red line
    float minEngineRPM = 1000.0f;   // the idle fades out here
    float maxspeed = 220.0f;        // km/h
    int totalGears = 6;
    std::vector<float> gearSpeed;   // top speed of each gear (km/h), built at creation
    float defMaxSpeed = 0.0f;       // the top speed the table was built for
    float steerAngle = 40.0f, orgSteerAngle = 40.0f;  // degrees: current limit, low-speed limit
    float highspeedsteerAngle = 15.0f, highspeedsteerAngleAtspeed = 100.0f;
    float antiRollVertical = 0.0f;  // pitch pairs (the roll pairs use 5000)
    float engineFactor = 1.0f;
    bool runEngineAtAwake = true;
    bool useRevLimiter = true;
    bool steeringHelper = true;
    float ABSThreshold = 0.35f;
    float TCSStrength = 1.0f;
    float ESPThreshold = 0.25f, ESPStrength = 0.5f;
    float steerHelperLinearVelStrength = 0.1f, steerHelperAngularVelStrength = 0.1f;

    // ---- state ------------------------------------------------------------------------------------------------
    float speed = 0.0f;  // km/h
    bool engineRunning = false, engineStarting = false;
    float fuelInput = 0.0f;
    bool cutGas = false, changingGear = false, canGoReverseNow = false;
    int currentGear = 0;
    int direction = 1;  // -1 while reversing
    float clutchInput = 0.0f, idleInput = 0.0f, engineRPM = 0.0f, rawEngineRPM = 0.0f;
    bool TCSAct = false, overSteering = false, underSteering = false, driftingNow = false;
    float frontSlip = 0.0f, rearSlip = 0.0f, driftAngle = 0.0f, velocityAngle = 0.0f, oldRotation = 0.0f;
    engine::Ref<engine::Transform> velocityDirection, steeringDirection;  // created by the helper
    bool destroyed = false;

    bool Reversing() const { return direction == -1; }
    float _gasInput() const;
    float _brakeInput() const;

    // Called when the police car turns into a chaser; nothing to do.
    void Init() {}
    // The wreck, once.
    void Destroy();
    // The gear table when the top speed changed.
    void GearTable();

    void FrameStep();
    void PhysicsStep();

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override { FrameStep(); }
    void OnFixedUpdate() override { PhysicsStep(); }

private:
    engine::Task EngineStart();
    engine::Task ChangingGear(int gear);
    void StartEngine();
    void GearBox();
    void Clutch();
    void Brake(Kyvo_WheelColliderSimple* w, float torque);
    void SteerHelper();
    std::array<Kyvo_WheelColliderSimple*, 4> Wheels() const;
    bool setUp_ = false;
};
