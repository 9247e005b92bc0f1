#pragma once
// Kyvo_CarControllerV3: the physics controller of every full car (the player's, the AI opponents', the physics
// traffic cars' and the networked cars'). It sits on the car's root object next to the Rigidbody and owns four
// wheels (Kyvo_WheelCollider). It turns five inputs into motor, brake and steering commands for the wheels and
// into extra forces on the body, runs the engine-speed model, the clutch and the automatic gearbox, the driving
// aids, the boost, the resets and the wreck, and animates the gauges, the steering wheel, the body lean and the
// brake lights.
//
// The controller never updates itself. Its owner writes the inputs and then calls one frame step and one
// physics step:
//   - a driver component: CustomUpdate(true) every frame, CustomFixedUpdate(physics step length) every physics
//     step;
//   - the networked car: UpdateCustom() every rendered frame, FixedUpdateCustom(tick length) every forward tick.
// The wheels' frame step writes the motor, brake and steering commands from the engine and gearbox state of the
// last physics step; the wheels' physics step reads the ground before the engine model runs, so the engine uses
// the wheel speeds of the same step.
//
// Units: speeds in km/h (speed, maxSpeed, the gear tables, the wheels' wheelRPMToSpeed), engine speed in rpm,
// angles in degrees, torques in N m, time in seconds. Space: y up, z forward, x right; positive steering turns
// right.
//
// Missing parts: any of the four wheels may be missing (a wheel that fell off reads as missing everywhere: it
// counts as not grounded with no slip, no rpm and no speed). The optional template parts (steering-wheel model,
// needles, exhaust, sound hub, the chassis children) are skipped when absent.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/GameSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Ref.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "vehicle/CarData.h"
#include "vehicle/FakeTransform.h"
#include "vehicle/VehicleHooks.h"

namespace engine {
class Renderer;
class Rigidbody;
class Transform;
}  // namespace engine
class Kyvo_WheelCollider;
class CarInfo;
class CarComponents;

class Kyvo_CarControllerV3 : public engine::Behaviour {
public:
    using DriveType = CarDriveType;  // FWD 0, RWD 1, AWD 2, from CarStats::driveType
    // Gear names for the gear text.
    static const std::array<const char*, 8> GEARS;

    // ---- references and template data ------------------------------------------------------------------------
    engine::Ref<engine::Rigidbody> rigid;  // found at creation: the body on this object
    engine::Ref<Kyvo_WheelCollider> FrontLeftWheelCollider;
    engine::Ref<Kyvo_WheelCollider> FrontRightWheelCollider;
    engine::Ref<Kyvo_WheelCollider> RearLeftWheelCollider;
    engine::Ref<Kyvo_WheelCollider> RearRightWheelCollider;
    std::vector<engine::Ref<Kyvo_WheelCollider>> allWheelColliders;  // found at creation: every wheel below
    std::vector<engine::Ref<engine::Transform>> fakeWheels;  // extra wheel models without physics
    engine::Ref<engine::Transform> COM;                     // centre-of-mass marker
    engine::Ref<engine::Transform> steeringWheel;           // optional cockpit steering wheel
    engine::Ref<engine::Transform> needleRPM;               // optional gauge needles
    engine::Ref<engine::Transform> needleSpeed;
    engine::Vector3 needleLeft{0.0f, 0.0f, 132.0f};    // needle Euler angles at the gauge minimum
    engine::Vector3 needleRight{0.0f, 0.0f, -132.0f};  // and maximum (both needles)
    engine::Vector3 steeringWheelLeft{0.0f, 0.0f, 40.0f};    // steering-wheel Euler angles at full left;
    engine::Vector3 steeringWheelRight{0.0f, 0.0f, -40.0f};  // at full right (x, y taken at the first frame)
    engine::Ref<engine::Transform> cameraFP, cameraTP, cameraHood, cameraWheel;  // camera anchors
    engine::Vector3 carIconOffset;  // where the in-match marker sits over the car (read by the AI drivers)
    engine::Ref<ExhaustBase> exhaust;    // optional exhaust effects (Kyvo_Exhaust)
    engine::Ref<CarAudioBase> audioCar;  // found at creation: the car's sound hub (CarAudio)
    engine::Ref<CarInfo> carInfo;        // the car's assembly record; found through the hub when not set
    ::Engine engine;                     // engine data; replaced by SetEngine
    std::shared_ptr<CarStats> stats;     // handling data; replaced by the match manager after spawning
    engine::Ref<engine::Transform> chassis, interior, frame;  // found at creation: the groups that lean
    engine::Quaternion interiorRotOriginal, frameRotOriginal;
    engine::Vector3 interiorPosOriginal, framePosOriginal;
    engine::Ref<engine::Transform> smokeParticleSpawn, fireParticleSpawn;  // set by the wreck
    std::shared_ptr<ParticleEmitterRecord> psS, psF;  // the wreck's smoke (id 3) and fire (id 4) records

    // ---- inputs, written by the owner before each step ---------------------------------------------------------
    float gasInput = 0.0f;        // 0..1
    float brakeInput = 0.0f;      // 0..1; while reversing in automatic mode the reverse throttle
    float steerInput = 0.0f;      // -1 full left .. 1 full right
    float handbrakeInput = 0.0f;  // 0..1
    float boostInput = 1.0f;      // 1 no boost; owners write 2.5 for boost; >= 1.5 counts as a wish to boost
    bool canControl = true;       // false: inputs held at gas 0, brake 0, handbrake 1, boost 1; no gearbox
    bool useNOS = false;          // the car may boost
    bool setup = false;           // gate of the two network entry points (the networked car writes it)

    // ---- engine and gearbox state -------------------------------------------------------------------------------
    bool engineRunning = false;
    bool engineStarting = false;
    bool runEngineAtAwake = true;
    float fuelInput = 0.0f;     // 0 while the engine is off, 1 while it runs
    float engineRPM = 0.0f;     // smoothed engine speed (sound, rev limiter)
    float rawEngineRPM = 0.0f;  // the engine speed the model computes
    float idleInput = 0.0f;
    float clutchInput = 0.0f;   // 0 engaged, 1 open
    bool cutGas = false;        // the rev limiter cuts the throttle
    bool useRevLimiter = true;
    int currentGear = 0;        // 0-based; reverse uses gear 0
    int direction = 1;          // 1 forward, -1 reversing
    bool changingGear = false;
    bool NGear = false;         // neutral (template only)
    bool semiAutomaticGear = false;  // template only
    bool canGoReverseNow = false;
    float launched = 0.0f;      // 0..1: how long the throttle has been held
    bool useClutchMarginAtFirstGear = true;
    std::vector<engine::AnimationCurve> engineTorqueCurve;  // per gear: wheel speed (km/h) -> torque factor
    std::vector<float> maxSpeedForGear;     // top speed of each gear (km/h)
    std::vector<float> targetSpeedForGear;  // up-shift speed of each gear (km/h)
    bool autoGenerateGearCurves = true;
    bool autoGenerateTargetSpeedsForChangingGear = true;
    float orgMaxSpeed = 0.0f;               // what the curves were last built for
    float orgGearShiftingThreshold = 0.0f;
    float maxSpeed = 0.0f;                  // km/h
    float brakeTorque = 0.0f;               // N m
    float speedFactor = 1.0f;               // torque multiplier (CarStats::speedModifier)
    float curMaxSteerAngle = 0.0f;          // degrees

    // ---- driving aids -----------------------------------------------------------------------------------------
    bool ABS = true, TCS = true, ESP = true, steeringHelper = true;
    float ABSThreshold = 0.35f;
    float TCSStrength = 1.0f;
    float ESPThreshold = 0.25f;
    float ESPStrength = 0.25f;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    bool ABSAct = false, TCSAct = false, ESPAct = false;
    bool overSteering = false, underSteering = false;
    float frontSlip = 0.0f, rearSlip = 0.0f;  // summed sideways slips of the front and the rear pair
    float driftAngle = 0.0f;
    bool driftingNow = false;
    bool applyCounterSteering = true;
    FakeTransform velocityDirection, steeringDirection;  // steering-helper headings (local rotations)
    float velocityAngle = 0.0f;
    float oldRotation = 0.0f;
    float downForce = 0.0f;  // N at 10 m/s and above
    GameSettings::BehaviorType behaviour = GameSettings::BehaviorType::Simulator;  // preset last applied
    float tyreFrictionFactorFrontLong = 1.0f, tyreFrictionFactorFrontLat = 1.0f;
    float tyreFrictionFactorRearLong = 1.0f, tyreFrictionFactorRearLat = 1.0f;

    // ---- boost ------------------------------------------------------------------------------------------------
    float boostMax = 100.0f;
    float boostUsageRate = 20.0f;     // per second
    float boostRechargeRate = 20.0f;  // per second
    float boostRechargeCooldown = 1.0f;  // s
    float boostCur = 0.0f;
    float boostLastUse = 0.0f;        // game time of the last use

    // ---- resets and wreck -------------------------------------------------------------------------------------
    float resetTime = 0.0f;  // seconds spent on the side or roof while nearly still
    bool destroyed = false;

    // ---- motion, gauges and visuals ---------------------------------------------------------------------------
    engine::Vector3 vel, velAngular;  // the body's velocity and angular velocity, copied every physics step
    float speed = 0.0f;               // |vel| * 3.6 (km/h)
    bool sleepingRigid = false;
    float steerNoise = 0.0f, steerNoiseTarget = 0.0f;
    float steerNoiseMax = 0.05f, steerNoiseLerpSpeed = 0.05f;
    bool steerAngleSensitivityAdjuster = false;
    float _steerInput = 0.0f;  // effective steering of the front wheels
    bool autoSkidmarks = true;
    bool tyreBlurred = false;
    bool rearLightsOn = false;
    float horizontalLeanC = 0.0f, verticalLeanC = 0.0f, oldVelForward = 0.0f, velChangeForward = 0.0f;

    // ---- derived values ---------------------------------------------------------------------------------------
    // The speed as decimal text, rounded half to even, in km/h or (speed unit 1) mph.
    std::string Speed() const;
    // "N" in neutral, "R" while reversing, else the gear's name.
    std::string Gear() const;
    bool IsBoosting() const { return boostCur > 0.0f && boostInput >= 1.5f; }
    // Effective inputs, computed afresh on every read.
    float _gasInput() const;
    float _brakeInput() const;
    float _boostInput() const;

    // ---- operations -----------------------------------------------------------------------------------------
    void CustomUpdate(bool runAudio);
    void CustomFixedUpdate(float deltaTime);
    void UpdateCustom();                      // networked car: CustomUpdate(false) once set up
    void FixedUpdateCustom(float deltaTime);  // networked car: CustomFixedUpdate, then the sound hub
    // engine = CarCustomization::engines[e].engine (a global engine index; an index outside the list is
    // refused with an error and changes nothing); the sound hub takes that engine's sound.
    void SetEngine(int e);
    void StartEngine();
    void KillEngine();
    // The wreck; only the first call acts.
    void Destroy();
    // The reset button: upright with the same heading, back on the ground.
    void PlayerForcedReset();
    // The handling preset t, written into this controller and its wheels (Cars::ApplyCarBehaviourSetting).
    void ApplyBehaviourSetting(GameSettings::BehaviorType t);

    // Steps of the physics step (public for the tests and the networked car).
    void TorqueCurve();
    void Engine(float deltaTime);
    void GearBox();
    void Clutch(float deltaTime);
    void RevLimiter();
    void AntiRollBars();
    void DriftVariables();
    void NOS(float deltaTime);
    void DownForce();
    void SteerHelper(float deltaTime);
    void ESPCheck();
    void LeanEffect(float deltaTime);
    // Steps of the frame step.
    void ResetCar();
    void TyreBlur();

    // The hub (the CarComponents on this object), none before it exists.
    CarComponents* comps() const;
    // The four wheels in step order (FL, FR, RL, RR); missing ones are none.
    std::array<Kyvo_WheelCollider*, 4> Wheels() const;
    bool gearChangeRunning() const { return gearTask_.isRunning(); }

    // The steering helper on a body whose four wheels are on the ground (shared with the simple controller):
    // the velocity heading eases towards the yaw rate's direction, the body's yaw rate is nudged towards the
    // steering heading, and the velocity follows part of the car's turn.
    struct SteerHelperState {
        engine::Quaternion& velocityRot;  // the velocity heading's local rotation
        engine::Quaternion& steeringRot;  // the steering heading's local rotation (already set this step)
        float& velocityAngle;
        float& oldRotation;
    };
    static void SteerHelperStep(engine::Rigidbody& body, const engine::Transform& car, SteerHelperState s,
                                const engine::Vector3& vel, const engine::Vector3& angularVelocity,
                                float linearStrength, float angularStrength, float deltaTime);

    // ---- hooks ------------------------------------------------------------------------------------------------
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDestroyed() override;

private:
    engine::Task EngineStartTask();
    engine::Task ChangingGear(int gear);
    void StartGearChange(int gear);
    void UprightSameHeading();
    void BrakeLights();
    engine::Renderer* BodyRenderer();
    void FindChassisParts();
    void ResolveCarInfo();
    int TotalGears() const;

    mutable engine::Ref<CarComponents> comps_;
    // The merged body's renderer as last found, and the body revision it was found at.
    engine::Ref<engine::Renderer> bodyRenderer_;
    bool bodyFound_ = false;
    unsigned bodyRevision_ = 0;
    bool bodySearched_ = false;
    engine::Coroutine engineTask_;
    engine::Coroutine gearTask_;
    bool wrecking_ = false;  // set when the wreck starts, so that a re-entrant Destroy does nothing
    bool setUp_ = false;  // the creation steps ran
};
