/*
 * Drives one car from player or computer inputs to forces, gauges and visuals. OnCreate gathers
 * the chassis groups, rigid body and wheels, takes over the stats and starts the engine. From then
 * on CustomFixedUpdate measures the motion and runs wheels, engine, gearbox, clutch, driving aids
 * and body lean, while CustomUpdate handles gauges, effective steering, automatic reset, effects
 * and lights. Both work on the same pedal inputs, speed, gear and clutch values, so the order of
 * calls within a step decides whether a value is fresh or one step old. Destroy runs each step a
 * last time and then sets destroyed, after which both return early.
 */
#include "vehicle/Kyvo_CarControllerV3.h"

#include <cmath>

#include "core/Cars.h"
#include "core/Utility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarDynamics.h"
#include "vehicle/CarEngineModel.h"
#include "vehicle/Kyvo_WheelCollider.h"
#include "platform/engine/Profile.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// currentGear counts from zero, so gear 0 shows as "1".
const std::array<const char*, 8> Kyvo_CarControllerV3::GEARS = {"1", "2", "3", "4", "5", "6", "7", "8"};

namespace {

// Without a Utility instance the result is None, which leaves BrakeLights working, since it stops
// only at UltraLow, but switches TyreBlur off.
Utility::GraphicsQuality Quality() {
    Utility* u = Utility::I();
    return u ? u->graphicsQuality : Utility::GraphicsQuality::None;
}

// A missing wheel reads as zero speed, zero slip and not grounded, so the sums over an axle below
// need no null checks of their own.
float WheelSpeed(const Kyvo_WheelCollider* w) { return w ? w->wheelRPMToSpeed : 0.0f; }
float SidewaysSlip(const Kyvo_WheelCollider* w) { return w ? w->currentGroundHit.sidewaysSlip : 0.0f; }
bool Grounded(const Kyvo_WheelCollider* w) { return w && w->currentGrounded; }

// A texture that is not there leaves the material as it is (the glass keeps its own picture).
void SetTexture(engine::Material& m, const std::string& path) {
    if (auto t = path.empty() ? nullptr : engine::Resources::Load<engine::Texture>(path)) m.SetMainTexture(t);
}

}  // namespace

// ---- derived values -----------------------------------------------------------------------------------------

std::string Kyvo_CarControllerV3::Speed() const {
    // speed is held in km/h, so the factor turns it into mph: 100 km/h is shown as 62.
    float v = GameSettings::speedUnit == GameSettings::UnitsSpeed::KMH ? speed : speed * 0.6213712f;
    return std::to_string(Mathf::RoundToInt(v));
}

// Neutral wins over reverse, and reverse over the gear number. The clamp keeps the index inside
// the label table, so a ninth gear would still show "8".
std::string Kyvo_CarControllerV3::Gear() const {
    if (NGear) return "N";
    if (direction == -1) return "R";
    return GEARS[std::size_t(Mathf::Clamp(currentGear, 0, int(GEARS.size()) - 1))];
}

// Copies the raw inputs into a plain struct so that the effective gas, brake and boost are worked
// out from the same state. The raw fields stay unchanged, and code that needs the real pedal
// position, such as GearBox, reads those instead.
static car_dynamics::PedalState Pedals(const Kyvo_CarControllerV3& c) {
    car_dynamics::PedalState p;
    p.gasInput = c.gasInput;
    p.brakeInput = c.brakeInput;
    p.boostInput = c.boostInput;
    p.fuelInput = c.fuelInput;
    p.changingGear = c.changingGear;
    p.cutGas = c.cutGas;
    p.semiAutomaticGear = c.semiAutomaticGear;
    p.useNOS = c.useNOS;
    p.direction = c.direction;
    p.boostCur = c.boostCur;
    return p;
}

float Kyvo_CarControllerV3::_gasInput() const { return car_dynamics::EffectiveGas(Pedals(*this)); }
float Kyvo_CarControllerV3::_brakeInput() const { return car_dynamics::EffectiveBrake(Pedals(*this)); }
float Kyvo_CarControllerV3::_boostInput() const { return car_dynamics::EffectiveBoost(Pedals(*this)); }

// The lookup is kept after the first hit. As long as nothing is found it is repeated on each call,
// so a component added later is still picked up.
CarComponents* Kyvo_CarControllerV3::comps() const {
    if (!comps_) comps_ = GetComponent<CarComponents>();
    return comps_.get();
}

// The order is front left, front right, rear left, rear right, and AntiRollBars passes its travel
// values on in this order. Entries can be null, so callers check each one.
std::array<Kyvo_WheelCollider*, 4> Kyvo_CarControllerV3::Wheels() const {
    return {FrontLeftWheelCollider.get(), FrontRightWheelCollider.get(), RearLeftWheelCollider.get(),
            RearRightWheelCollider.get()};
}

int Kyvo_CarControllerV3::TotalGears() const { return stats ? stats->totalGears : 0; }

// ---- creation and hooks --------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::FindChassisParts() {
    engine::Transform* t = transform();
    chassis = t->Find("Chassis/CarBody");
    interior = t->Find("Chassis/Interior");
    frame = t->Find("Chassis/Other");
    if (interior) {
        // LeanEffect builds the leaning pose from this rest pose in each step. Reading it again
        // from a part that already leans would add one lean on top of the other.
        interiorRotOriginal = interior->localRotation();
        interiorPosOriginal = interior->localPosition();
    }
    if (frame) {
        frameRotOriginal = frame->localRotation();
        framePosOriginal = frame->localPosition();
    }
}

void Kyvo_CarControllerV3::OnCreate() {
    // The flag is set before the work starts, so a repeated or nested call does nothing. It is
    // separate from setup, which decides whether UpdateCustom and FixedUpdateCustom run.
    if (setUp_) return;
    setUp_ = true;
    // 1. The groups that lean.
    FindChassisParts();
    // 2. The game's physics step.
    engine::Time::SetFixedDeltaTime(GameSettings::fixedTimeStep);
    // 3. Sound hub and body.
    audioCar = GetComponent<CarAudioBase>();
    rigid = GetComponent<engine::Rigidbody>();
    if (rigid) {
        rigid->SetMaxAngularVelocity(GameSettings::maxAngularVelocity);
        rigid->SetCollisionDetectionMode(engine::CollisionDetectionMode::Discrete);
    }
    // 4. Every wheel below the car (their creation steps first, whatever the hook order).
    allWheelColliders.clear();
    // The list has to be complete before the handling preset is applied below, because
    // ApplyBehaviourSetting reaches the wheels through it.
    for (Kyvo_WheelCollider* w : GetComponentsInChildren<Kyvo_WheelCollider>(true)) {
        w->EnsureCreated();
        allWheelColliders.emplace_back(w);
    }
    // 5. Values from the car's stats (the assembly later replaces brakeTorque).
    if (!stats) {
        engine::Log::Warningf("Kyvo_CarControllerV3 on '{}': no CarStats; default stats are used", gameObject()->name());
        // From here on stats is never null in this method, so the lines below read it without a
        // check.
        stats = std::make_shared<CarStats>();
    }
    // Must come before TorqueCurve, which splits maxSpeed over the gears.
    maxSpeed = stats->baseMaxSpeed;
    brakeTorque = stats->baseBrakeTorque;
    speedFactor = stats->speedModifier;
    // 6. Gear tables and torque curves.
    TorqueCurve();
    // 7. The engine starts (ready 1 s later).
    if (runEngineAtAwake) StartEngine();
    // 8. The handling preset of the game.
    ApplyBehaviourSetting(GameSettings::behaviorType);
    // 9. Centre of mass.
    if (rigid && COM) rigid->SetCenterOfMass(transform()->InverseTransformPoint(COM->position()));
    // 10. The seat next to the steering-wheel model gets the catalogue's seat material.
    if (steeringWheel && steeringWheel->parent()) {
        if (engine::Transform* seat = steeringWheel->parent()->Find("WRK_CarSeat")) {
            auto* r = seat->gameObject()->GetComponent<engine::MeshRenderer>();
            // With no catalogue material the seat keeps the one it has.
            const std::string& path = Cars::I()->seatMaterial;
            if (r && !path.empty()) {
                if (auto m = engine::Resources::Load<engine::Material>(path)) r->SetSharedMaterial(m);
            }
        }
    }
}

void Kyvo_CarControllerV3::OnStart() {
    if (steeringWheel) {
        // Only the z angles of the two end positions come from the car's own settings. Taking x
        // and y from the model's rest pose makes the blend in CustomUpdate turn the wheel about z
        // alone.
        Vector3 e = steeringWheel->localEulerAngles();
        steeringWheelLeft.x = steeringWheelRight.x = e.x;
        steeringWheelLeft.y = steeringWheelRight.y = e.y;
    }
    if (audioCar) audioCar->Setup(VehicleHooks::Match().HasPlayerLocal(*gameObject()));
}

void Kyvo_CarControllerV3::OnEnable() {
    // A gear change cut short before its end would leave changingGear set, and GearBox would then
    // never shift again.
    currentGear = 0;
    changingGear = false;
}

void Kyvo_CarControllerV3::OnDestroyed() {
    // The emitters made in Destroy are handed back first, and only then are the car's own
    // references dropped.
    VehicleHooks::ReleaseEmitter(psS);
    VehicleHooks::ReleaseEmitter(psF);
    psS.reset();
    psF.reset();
}

void Kyvo_CarControllerV3::ResolveCarInfo() {
    // Filled once. While the components are not there yet carInfo stays empty, and the next call
    // tries again.
    if (carInfo) return;
    if (CarComponents* c = comps()) carInfo = c->info;
}

// ---- the two steps -----------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::CustomUpdate(bool runAudio) {
    const float dt = engine::Time::deltaTime();
    // 1. A wreck only carries its smoke and fire along.
    if (destroyed) {
        if (psS && smokeParticleSpawn) psS->position = smokeParticleSpawn->position();
        if (psF && fireParticleSpawn) {
            psF->position = fireParticleSpawn->position();
            // vel is still current for a wreck, because CustomFixedUpdate reads the body's motion
            // before it checks destroyed.
            psF->velocity = vel;
        }
        return;
    }
    // 2. The game's handling preset changed.
    if (behaviour != GameSettings::behaviorType) ApplyBehaviourSetting(GameSettings::behaviorType);
    // 3, 4. Gauges: the rev counter ends at 10000 rpm, the speedometer at 160 mph.
    if (needleRPM) {
        // At 5000 rpm t is 0.5 and the needle stands halfway between its two end angles; beyond
        // 10000 rpm it rests at the end.
        float t = Mathf::Clamp01(rawEngineRPM / 10000.0f);
        needleRPM->SetLocalEulerAngles(needleLeft + (needleRight - needleLeft) * t);
    }
    if (needleSpeed) {
        // A speed of 129 km/h is about 80 mph, which gives t = 0.5, the middle of the dial.
        float t = Mathf::Clamp01(speed * 0.6213712f / 160.0f);
        needleSpeed->SetLocalEulerAngles(needleLeft + (needleRight - needleLeft) * t);
    }
    // 5. Steering-wheel model, or the inputs held while the car has no control.
    if (canControl) {
        // A new target between -steerNoiseMax and +steerNoiseMax is drawn once the old one is
        // reached. The exact comparison works because MoveTowards ends on the target itself and
        // does not overshoot.
        if (steerNoise == steerNoiseTarget) steerNoiseTarget = steerNoiseMax * (2.0f * engine::Random::value() - 1.0f);
        // The step scales with the steering input, so the noise stands still at its present value
        // while the car drives straight or is slower than 10 km/h.
        if (speed > 10.0f)
            steerNoise = Mathf::MoveTowards(steerNoise, steerNoiseTarget,
                                            dt * steerNoiseLerpSpeed * std::fabs(steerInput));
        if (steeringWheel) {
            // Maps steering from -1..1 to 0..1, so straight ahead is 0.5. The clamp keeps the
            // added noise from turning the model past its end positions.
            float t = Mathf::Clamp01(steerNoise + (steerInput + 1.0f) * 0.5f);
            steeringWheel->SetLocalEulerAngles(steeringWheelLeft + (steeringWheelRight - steeringWheelLeft) * t);
        }
    } else {
        // Written again in each frame without control, so an input set from elsewhere in between
        // does not last: the pedals are up and the handbrake is fully on.
        brakeInput = 0.0f;
        gasInput = 0.0f;
        handbrakeInput = 1.0f;
        boostInput = 1.0f;
    }
    // 6, 7. ABS acts anew each frame; the wheels write their commands.
    ABSAct = false;
    // Comes after the inputs are settled and ABSAct is cleared, so a wheel that sets ABSAct does
    // so for this frame.
    for (Kyvo_WheelCollider* w : Wheels())
        if (w) w->ManualUpdate();
    // 8. Automatic reset.
    ResetCar();
    // 9. Effective steering.
    if (steerAngleSensitivityAdjuster && std::fabs(steerInput) > std::fabs(_steerInput)) {
        // Only growing steering is slowed, and more so at speed: at 60 km/h the value moves by at
        // most 0.05 per frame, at 3 km/h by 1. At standstill the infinite step jumps straight to
        // the input and avoids a division by zero. A smaller input is followed at once in the
        // branch below.
        float step = speed > 0.0f ? 3.0f / speed : Mathf::Infinity;
        _steerInput = Mathf::MoveTowards(_steerInput, steerInput, step);
    } else {
        _steerInput = steerInput;
    }
    // 10. Launch gauge.
    const float gas = _gasInput();
    // Full gas fills the gauge in one second, and less than 0.1 gas empties it at the same rate.
    // Clutch reads it and keeps the clutch pressed in first gear while it is below 0.25, a quarter
    // of a second at full gas.
    launched = gas < 0.1f ? launched - dt : launched + gas * dt;
    launched = Mathf::Clamp01(launched);
    // 11, 12. Exhaust and sound.
    {
        // The slot is looked up once and shared by all cars. The scope ends with this block, so
        // only exhaust and sound are counted under it.
        static const int kEffects = engine::Profile::Slot("effects");
        engine::ProfileScope scope(kEffects);
        if (exhaust) exhaust->UpdateManual();
        if (runAudio && audioCar) audioCar->UpdateManual();
    }
    // 13, 14. Brake lights, tyre blur.
    BrakeLights();
    TyreBlur();
}

void Kyvo_CarControllerV3::CustomFixedUpdate(float deltaTime) {
    // 1. Motion (also after the wreck: cameras and sound keep reading it).
    if (rigid) {
        // vel and velAngular are the snapshot that the gearbox, downforce and steering helper use
        // for the rest of the step, so these agree on one motion.
        velAngular = rigid->angularVelocity();
        vel = rigid->velocity();
    }
    // Metres per second to km/h: 20 m/s gives 72. The limits compared with speed are in km/h,
    // while those compared with vel are in m/s.
    speed = vel.magnitude() * 3.6f;
    // 2.
    if (destroyed) return;
    // 3. The wheels read the ground.
    for (Kyvo_WheelCollider* w : Wheels())
        if (w) w->ManualFixedUpdate(deltaTime);
    // 4-13.
    TorqueCurve();
    // Needs the gear tables from TorqueCurve. It works with the clutchInput and idleInput that
    // Clutch wrote in the step before, and it sets canGoReverseNow ahead of GearBox, which tests
    // it.
    Engine(deltaTime);
    // Without control both are skipped, so no new gear change starts here and the clutch keeps its
    // last value.
    if (canControl) {
        GearBox();
        Clutch(deltaTime);
    }
    AntiRollBars();
    DriftVariables();
    RevLimiter();
    NOS(deltaTime);
    DownForce();
    if (steeringHelper) SteerHelper(deltaTime);
    if (ESP && FrontLeftWheelCollider) ESPCheck();
    // The drift preset adds a turning push that grows with steering and gas: half steering at full
    // gas gives 0.5. Acceleration mode leaves the mass out, so heavy and light cars turn alike. It
    // needs the rear left wheel on the ground, so the car cannot be spun this way in the air.
    if (GameSettings::behaviorType == GameSettings::BehaviorType::Drift && Grounded(RearLeftWheelCollider.get()) &&
        rigid)
        rigid->AddRelativeTorque(Vector3::up() * (steerInput * _gasInput()), engine::ForceMode::Acceleration);
    LeanEffect(deltaTime);
}

void Kyvo_CarControllerV3::UpdateCustom() {
    // Sound is left out here because FixedUpdateCustom updates it after the physics step; passing
    // true would update it in both.
    if (setup) CustomUpdate(false);
}

void Kyvo_CarControllerV3::FixedUpdateCustom(float deltaTime) {
    if (!setup) return;
    CustomFixedUpdate(deltaTime);
    static const int kEffects = engine::Profile::Slot("effects");
    engine::ProfileScope scope(kEffects);
    if (audioCar) audioCar->UpdateManual();
}

// ---- engine and gearbox ------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::SetEngine(int e) {
    const auto& engines = CarCustomization::I()->engines;
    // A wrong index is logged and changes nothing: the car keeps its present engine and sound.
    if (e < 0 || e >= int(engines.size())) {
        engine::Log::Errorf("Kyvo_CarControllerV3::SetEngine: engine {} is not in the engine catalogue ({} engines)",
                            e, engines.size());
        return;
    }
    engine = engines[std::size_t(e)].engine;
    if (audioCar) audioCar->SetEngineSound(engine.sound);
}

void Kyvo_CarControllerV3::StartEngine() {
    // A second call drops the start under way and begins the wait anew, so two start tasks never
    // run side by side.
    if (engineTask_.isRunning()) StopCoroutine(engineTask_);
    engineTask_ = StartCoroutine(EngineStartTask());
}

// The engine counts as off during the first second and as running after it. The last wait keeps
// the task alive for one more second, so StartEngine and KillEngine still find it running in that
// time.
engine::Task Kyvo_CarControllerV3::EngineStartTask() {
    engineRunning = false;
    engineStarting = true;
    co_await engine::WaitForSeconds{1.0f};
    engineStarting = false;
    engineRunning = true;
    // Undoes the zero that KillEngine writes; without it a restarted engine would have no fuel.
    fuelInput = 1.0f;
    co_await engine::WaitForSeconds{1.0f};
}

void Kyvo_CarControllerV3::KillEngine() {
    // A start that is still under way is abandoned, so it cannot switch the engine back on.
    if (engineTask_.isRunning()) {
        StopCoroutine(engineTask_);
        // The stopped task can no longer clear this flag itself, and NOS refuses to work while it
        // is set.
        engineStarting = false;
    }
    engineRunning = false;
    // The engine speed is not touched here. Engine goes on computing it, now with no fuel.
    fuelInput = 0.0f;
}

void Kyvo_CarControllerV3::TorqueCurve() {
    if (!stats) return;
    if (stats->totalGears < 1) {
        engine::Log::Error("You are trying to set your vehicle gear to 0 or below! Why you trying to do this???");
        // Only the count is corrected in this call. The tables follow at the next one, so the
        // users of the gear tables have to cope with empty ones until then.
        stats->totalGears = 1;
        return;
    }
    const int n = stats->totalGears;
    // The speed tables are rebuilt in each call, and before the curves, because BuildTorqueCurves
    // takes maxSpeedForGear as its input.
    car_dynamics::BuildGearTables(maxSpeed, n, stats->gearShiftingThreshold, autoGenerateTargetSpeedsForChangingGear,
                                  maxSpeedForGear, targetSpeedForGear);
    // Also rebuilt when the gear count changed (new stats with the same top speed and threshold).
    if (autoGenerateGearCurves && (orgMaxSpeed != maxSpeed || orgGearShiftingThreshold != stats->gearShiftingThreshold ||
                                   int(engineTorqueCurve.size()) != n)) {
        engineTorqueCurve = car_dynamics::BuildTorqueCurves(maxSpeed, maxSpeedForGear);
        // The gear in use may not exist in the new set, so the car starts again from first.
        currentGear = 0;
        orgMaxSpeed = maxSpeed;
        orgGearShiftingThreshold = stats->gearShiftingThreshold;
    }
}

void Kyvo_CarControllerV3::Engine(float deltaTime) {
    if (!stats) return;
    // The limit is worked out afresh from the current speed, between the normal angle and the
    // high-speed one.
    curMaxSteerAngle =
        car_dynamics::SteerLimit(stats->steerAngle, stats->highspeedsteerAngle, stats->highspeedsteerAngleAtspeed, speed);
    const float gas = _gasInput();
    // True only if the car neither moves nor turns and neither steering nor gas is used. One of
    // these at 0.01 or more is enough to make it false.
    sleepingRigid = vel.magnitude() < 0.01f && std::fabs(steerInput) < 0.01f && std::fabs(gas) < 0.01f &&
                    velAngular.magnitude() < 0.01f;
    // All-wheel drive reads the rear pair.
    const float w = stats->driveType == DriveType::FWD
                        ? WheelSpeed(FrontLeftWheelCollider.get()) + WheelSpeed(FrontRightWheelCollider.get())
                        : WheelSpeed(RearLeftWheelCollider.get()) + WheelSpeed(RearRightWheelCollider.get());
    car_dynamics::EngineInputs in;
    // The old engine speeds go in and the new ones come out, so EngineSpeed carries the state from
    // step to step through these two fields.
    in.rawEngineRPM = rawEngineRPM;
    in.engineRPM = engineRPM;
    in.clutchInput = clutchInput;
    in.gas = gas;
    in.idleInput = idleInput;
    in.fuelInput = fuelInput;
    // This is the sum of the two driven wheels, not their mean; Clutch halves its own sum.
    in.drivenWheelSpeed = w;
    in.direction = direction;
    // The gear is clamped to the table, and an empty table gives 0, so a gear count that has just
    // changed cannot cause a read outside it.
    in.gearTopSpeed = maxSpeedForGear.empty()
                          ? 0.0f
                          : maxSpeedForGear[std::size_t(Mathf::Clamp(currentGear, 0, int(maxSpeedForGear.size()) - 1))];
    in.rpmMax = engine.rpmMax;
    in.engineInertia = engine.engineInertia;
    in.deltaTime = deltaTime;
    car_dynamics::EngineOutputs out = car_dynamics::EngineSpeed(in);
    rawEngineRPM = out.rawEngineRPM;
    engineRPM = out.engineRPM;
    canGoReverseNow = true;
}

void Kyvo_CarControllerV3::Clutch(float deltaTime) {
    if (!stats) return;
    // Falls from 1 at standstill to 0 at rpmMin; at half of rpmMin it is 0.5. An engine that is
    // off gets no idle help.
    idleInput = engineRunning ? Mathf::Lerp(1.0f, 0.0f, car_dynamics::SafeDiv(engineRPM, float(engine.rpmMin))) : 0.0f;
    if (currentGear == 0) {
        // A clutchInput of 1 is a fully pressed clutch. It is held towards 1 until the launch
        // gauge has filled a little.
        if (useClutchMarginAtFirstGear && launched < 0.25f) {
            clutchInput = Mathf::Lerp(clutchInput, 1.0f, 5.0f * deltaTime);
        } else {
            const float r =
                (WheelSpeed(RearLeftWheelCollider.get()) + WheelSpeed(RearRightWheelCollider.get())) * 0.5f;
            const float first = targetSpeedForGear.empty() ? 0.0f : targetSpeedForGear[0];
            // The inner blend goes from clutchInertia at rest to 0 at the first gear's target
            // speed, the outer one from pressed without gas to that value at full gas. With
            // clutchInertia 0.25 and half the target speed the inner value is 0.125; full gas then
            // aims at 0.125 and half gas at 0.5625.
            const float target = Mathf::Lerp(
                1.0f, Mathf::Lerp(stats->clutchInertia, 0.0f, car_dynamics::SafeDiv(r, first)), std::fabs(_gasInput()));
            // Moves part of the way in each step: with a step of 0.02 s it covers a tenth of the
            // remaining distance.
            clutchInput = Mathf::Lerp(clutchInput, target, 5.0f * deltaTime);
        }
    } else {
        clutchInput = Mathf::Lerp(clutchInput, changingGear ? 1.0f : 0.0f, 5.0f * deltaTime);
    }
    // These cases come after the smoothing and press the clutch at once. When they end, the clutch
    // eases back from 1 instead of jumping.
    if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.0f;
    if (NGear) clutchInput = 1.0f;
    clutchInput = Mathf::Clamp01(clutchInput);
}

void Kyvo_CarControllerV3::RevLimiter() {
    // The old cutGas goes back in, so the result can depend on whether the gas is already cut. It
    // acts through Pedals on the effective gas and through Clutch on the clutch.
    cutGas = car_dynamics::RevLimiter(cutGas, useRevLimiter, engineRPM, float(engine.rpmMax), 0.95f);
}

void Kyvo_CarControllerV3::GearBox() {
    if (!stats) return;
    const int n = stats->totalGears;
    // Forward speed in m/s, negative when rolling back. The limits of 1 below therefore mean 3.6
    // km/h, so the direction changes only when the car has nearly stopped or already rolls the new
    // way.
    const float lz = Vector3::Dot(vel, transform()->forward());
    // The raw brake pedal decides (the effective brake is the gas pedal while reversing).
    if (brakeInput > 0.9f && lz < 1.0f && canGoReverseNow && !semiAutomaticGear && !changingGear && direction != -1) {
        StartGearChange(-1);
    } else if (brakeInput < 0.1f && lz > -1.0f && direction == -1 && !changingGear && !semiAutomaticGear) {
        StartGearChange(0);
    }
    // Starting a shift on top of one under way would leave two tasks writing currentGear and
    // direction.
    if (changingGear) return;
    const auto target = [this](int g) {
        // Outside the table the target is infinite. The car then never shifts up from such a gear,
        // and a gear whose lower neighbour is also outside is stepped down.
        return g >= 0 && g < int(targetSpeedForGear.size()) ? targetSpeedForGear[std::size_t(g)] : Mathf::Infinity;
    };
    Kyvo_WheelCollider* fl = FrontLeftWheelCollider.get();
    // A missing front left wheel counts as turning forward, so it does not block shifting up.
    const bool flForward = !fl || !fl->wheelCollider || fl->wheelCollider->rpm() > 0.0f;
    // The car shifts up at the gear's target but back only below 80 percent of it. With a target
    // of 50 km/h it goes up at 50 and down below 40, and this gap keeps it from switching to and
    // fro around one speed.
    if (currentGear < n - 1 && speed >= target(currentGear) && flForward && !(semiAutomaticGear && direction == -1)) {
        StartGearChange(currentGear + 1);
    } else if (currentGear >= 1 && speed < 0.8f * target(currentGear - 1) && direction != -1) {
        StartGearChange(currentGear - 1);
    }
}

// The number is a request for SelectGear: -1 when GearBox wants reverse, otherwise a gear counted
// from zero.
void Kyvo_CarControllerV3::StartGearChange(int gear) { gearTask_ = StartCoroutine(ChangingGear(gear)); }

engine::Task Kyvo_CarControllerV3::ChangingGear(int gear) {
    // Set before the wait, while gear and direction change only after it. In between Engine still
    // computes with the old gear and Clutch above first gear presses the clutch.
    changingGear = true;
    if (audioCar) audioCar->PlayShiftSound();
    co_await engine::WaitForSeconds{stats ? stats->gearShiftingDelay : 0.0f};
    const car_dynamics::GearSelection selected = car_dynamics::SelectGear(gear);
    // Gear and direction are changed together and before changingGear is cleared, so GearBox never
    // decides on a half-finished change.
    currentGear = selected.gear;
    direction = selected.direction;
    changingGear = false;
}

// ---- aids ------------------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::AntiRollBars() {
    if (!rigid || !stats) return;
    const auto wheels = Wheels();
    std::array<float, 4> t{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Kyvo_WheelCollider* w = wheels[i];
        // A wheel in the air, or one without a physics wheel, counts as fully extended.
        t[i] = 1.0f;
        if (!Grounded(w) || !w->wheelCollider) continue;
        // The contact height is taken in the wheel's own space, so the slope of the ground and the
        // tilt of the car do not distort the travel.
        const float y = w->transform()->InverseTransformPoint(w->currentGroundHit.point).y;
        // The live travel: the suspension option changes it at run time.
        t[i] = car_dynamics::SuspensionTravel(y, w->wheelCollider->radius(), w->wheelCollider->suspensionDistance());
    }
    const auto f = car_dynamics::AntiRollForces(t, stats->antiRollFrontHorizontal, stats->antiRollRearHorizontal,
                                                stats->antiRollVertical);
    const Vector3 up = transform()->up();
    // Only wheels on the ground get their force. Acting at the wheel positions, the forces also
    // turn the body, and this is what works against the roll.
    for (std::size_t i = 0; i < 4; ++i)
        if (Grounded(wheels[i]) && f[i] != 0.0f)
            rigid->AddForceAtPosition(up * f[i], wheels[i]->transform()->position());
}

void Kyvo_CarControllerV3::DriftVariables() {
    // The rear right wheel alone stands for the whole car here. Its slip counts in both
    // directions, so -0.3 is a drift as well as 0.3.
    const float s = SidewaysSlip(RearRightWheelCollider.get());
    driftingNow = std::fabs(s) > 0.25f;
    driftAngle = car_dynamics::DriftAngle(s, speed, 5.0f);
}

void Kyvo_CarControllerV3::NOS(float deltaTime) {
    // With the engine off or starting, boost is neither used nor recharged.
    if (!useNOS || !engineRunning || engineStarting) return;
    car_dynamics::BoostState s{boostCur, boostLastUse};
    // The recharge follows the engine's frame time (the physics step length inside a physics step).
    s = car_dynamics::BoostStep(s, boostInput, gasInput, engine::Time::time(), deltaTime, engine::Time::deltaTime(),
                                boostMax, boostUsageRate, boostRechargeRate, boostRechargeCooldown);
    boostCur = s.boostCur;
    boostLastUse = s.boostLastUse;
}

void Kyvo_CarControllerV3::DownForce() {
    if (downForce <= 0.0f || !rigid) return;
    const float f = car_dynamics::DownForceMagnitude(downForce, vel.sqrMagnitude());
    // The push goes along the car's own down axis, so on a banked road it presses the car onto the
    // road instead of straight down.
    rigid->AddForceAtPosition(-transform()->up() * f, transform()->position());
}

void Kyvo_CarControllerV3::SteerHelper(float deltaTime) {
    if (!rigid) return;
    // One wheel in the air ends the whole method, not just the loop. The stored yaw is then not
    // updated, and the 10 degree check in SteerHelperStep catches the jump after landing.
    for (Kyvo_WheelCollider* w : Wheels())
        if (!Grounded(w)) return;  // a missing wheel counts as not grounded
    Kyvo_WheelCollider* front = FrontLeftWheelCollider ? FrontLeftWheelCollider.get() : FrontRightWheelCollider.get();
    if (front && front->wheelCollider)
        steeringDirection.localRot = Quaternion::Euler(0.0f, front->wheelCollider->steerAngle(), 0.0f);
    SteerHelperStep(*rigid, *transform(),
                    SteerHelperState{velocityDirection.localRot, steeringDirection.localRot, velocityAngle, oldRotation},
                    vel, velAngular, steerHelperLinearVelStrength, steerHelperAngularVelStrength, deltaTime);
}

void Kyvo_CarControllerV3::SteerHelperStep(engine::Rigidbody& body, const engine::Transform& car, SteerHelperState s,
                                           const Vector3& vel, const Vector3& angularVelocity, float linearStrength,
                                           float angularStrength, float deltaTime) {
    const float lz = Vector3::Dot(vel, car.forward());
    // Turns the yaw rate from radians into degrees. The clamped forward speed fades the angle out
    // near standstill and flips its sign in reverse. At 0.5 rad/s and 10 m/s this is about 28.6,
    // and the next step aims at a third of it, about 9.5 degrees.
    s.velocityAngle = angularVelocity.y * Mathf::Clamp(lz, -1.0f, 1.0f) * 57.29578f;
    s.velocityRot = Quaternion::Lerp(
        s.velocityRot, Quaternion::AngleAxis(Mathf::Clamp(s.velocityAngle / 3.0f, -45.0f, 45.0f), Vector3::up()),
        deltaTime * 20.0f);
    // Angle has no sign, so the side comes from comparing the y parts, which grow with the angle
    // for small turns about the up axis. If both rotations are equal the angle is 0 and the sign
    // does not matter.
    const float sign = s.steeringRot.y > s.velocityRot.y ? 1.0f : -1.0f;
    const float a = Quaternion::Angle(s.steeringRot, s.velocityRot);
    // With strength 1, an angle of 10 degrees and 10 m/s or more the turn is 0.2. VelocityChange
    // ignores the mass, and the speed's sign reverses the turn when driving backwards.
    body.AddRelativeTorque(Vector3::up() * (angularStrength * sign * a * Mathf::Clamp(lz, -10.0f, 10.0f) / 500.0f),
                           engine::ForceMode::VelocityChange);
    const float yaw = car.eulerAngles().y;
    // Leaves out large jumps, both after a reset and where the yaw wraps from 359 to 1 degree.
    // Otherwise part of the turn is passed on to the velocity: 3 degrees at strength 0.5 turn it
    // by 0.75 degrees.
    if (std::fabs(s.oldRotation - yaw) < 10.0f) {
        const Quaternion turn = Quaternion::AngleAxis((yaw - s.oldRotation) * linearStrength * 0.5f, Vector3::up());
        body.SetVelocity(turn * body.velocity());
    }
    // Stored even if the turn was skipped, so one jump costs one step of help and no more.
    s.oldRotation = yaw;
}

void Kyvo_CarControllerV3::ESPCheck() {
    // The slips are added with their signs: 0.2 and 0.2 count as 0.4 against ESPThreshold, while
    // 0.2 and -0.2 cancel out.
    frontSlip = SidewaysSlip(FrontLeftWheelCollider.get()) + SidewaysSlip(FrontRightWheelCollider.get());
    rearSlip = SidewaysSlip(RearLeftWheelCollider.get()) + SidewaysSlip(RearRightWheelCollider.get());
    overSteering = std::fabs(frontSlip) >= ESPThreshold;
    underSteering = std::fabs(rearSlip) >= ESPThreshold;
    ESPAct = overSteering || underSteering;
}

void Kyvo_CarControllerV3::LeanEffect(float deltaTime) {
    // A paused game has a time scale of 0, and the body then keeps its pose.
    if (engine::Time::timeScale() == 0.0f || destroyed || !chassis || !rigid || !stats) return;
    // In the car's own axes z is the forward speed and y the yaw rate, so the lean does not depend
    // on the compass direction of the car.
    const Vector3 localVel = transform()->InverseTransformDirection(rigid->velocity());
    const Vector3 localAng = transform()->InverseTransformDirection(rigid->angularVelocity());
    // LeanStep works on a copy of the four values, and they must all be written back, as the next
    // step continues from them.
    car_dynamics::LeanState s{horizontalLeanC, verticalLeanC, oldVelForward, velChangeForward};
    s = car_dynamics::LeanStep(s, localVel.z, localAng.y, stats->bodyRollHorizontal, stats->bodyRollVertical,
                               deltaTime, engine::Time::fixedDeltaTime());
    horizontalLeanC = s.horizontalLeanC;
    verticalLeanC = s.verticalLeanC;
    oldVelForward = s.oldVelForward;
    velChangeForward = s.velChangeForward;
    chassis->SetLocalRotation(Quaternion::Euler(verticalLeanC, 0.0f, horizontalLeanC));
    // The interior and the frame move as if they were fixed to the body.
    const Quaternion lean = chassis->localRotation();
    if (interior) {
        // The rest position is used as a point in the body's space, so the part swings around the
        // body's pivot and does not merely tilt on the spot.
        interior->SetPosition(chassis->TransformPoint(interiorPosOriginal));
        // The lean goes first and the rest rotation second; swapped, a part with a rotated rest
        // pose would lean about the wrong axis.
        interior->SetLocalRotation(lean * interiorRotOriginal);
    }
    if (frame) {
        frame->SetPosition(chassis->TransformPoint(framePosOriginal));
        frame->SetLocalRotation(lean * frameRotOriginal);
    }
}

// ---- resets ---------------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::UprightSameHeading() {
    // Keeps the yaw and sets pitch and roll to zero.
    transform()->SetRotation(Quaternion::Euler(0.0f, transform()->eulerAngles().y, 0.0f));
}

void Kyvo_CarControllerV3::ResetCar() {
    VehicleMatchHooks& match = VehicleHooks::Match();
    if (!match.HasMatchManager()) return;
    // Only the player's car shows or hides the one reset button (it always resets the player's car).
    CarComponents* c = comps();
    const bool player = c && c->isPlayer;
    // Hidden in every frame and shown again further down only if the car still lies there, so the
    // button goes away as soon as the car is back on its wheels.
    if (player) VehicleHooks::Hud().ToggleResetButton(false);
    // In a network game only the host goes on, so a car is not put back by several machines.
    if (!match.IsSinglePlayerOrHost()) return;
    const Vector3 p = transform()->position();
    if (speed < 5.0f && rigid && !rigid->isKinematic()) {
        if (!car_dynamics::OnSideOrRoof(transform()->eulerAngles().z)) return;
        // Counts the time spent lying down slowly: above 0.5 s the player gets the button in
        // single player, above 1.5 s the car is put back by itself.
        resetTime += engine::Time::deltaTime();
        if (resetTime > 1.5f) {
            UprightSameHeading();
            match.ResetCarToGround(*this, Vector3(p.x, 0.0f, p.z), 50.0f);
            // Back to zero before the button check below, so the button does not come back right
            // after the reset.
            resetTime = 0.0f;
            if (player) VehicleHooks::Hud().ToggleResetButton(false);
        }
        if (player && match.IsSinglePlayer() && resetTime > 0.5f) VehicleHooks::Hud().ToggleResetButton(true);
    } else if (p.y < match.ResetHeight()) {
        // Reached by a car that is moving or has no body under physics control: below the reset
        // height it is put back at the same x and z, without waiting.
        match.ResetCarToGround(*this, Vector3(p.x, 0.0f, p.z), 50.0f);
    }
}

void Kyvo_CarControllerV3::PlayerForcedReset() {
    // Unlike ResetCar this asks for no speed, tilt or waiting time. Clearing resetTime also keeps
    // an automatic reset from following shortly after.
    UprightSameHeading();
    const Vector3 p = transform()->position();
    VehicleHooks::Match().ResetCarToGround(*this, Vector3(p.x, 0.0f, p.z), 50.0f);
    resetTime = 0.0f;
}

// ---- the wreck ------------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::Destroy() {
    // 1. Only the first call acts (also a call made while the wreck runs).
    if (destroyed || wrecking_) return;
    wrecking_ = true;
    // With control off the CustomUpdate below lifts the pedals and pulls the handbrake, which also
    // turns the brake lights off, and the last physics step leaves out GearBox and Clutch.
    canControl = false;
    engine::GameObject* car = gameObject();
    VehicleMatchHooks& match = VehicleHooks::Match();
    // 2, 3. Report; the radar icon turns black.
    if (match.HasMatchManager()) match.DestroyedCar(*car, match.HasPlayerLocal(*car));
    VehicleHooks::Hud().SetMinimapIconColor(*car, engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    // 4.
    gasInput = 0.0f;
    brakeInput = 0.1f;
    steerInput = 0.0f;
    handbrakeInput = 0.0f;
    // 5. The body's collider becomes a wreck's.
    if (engine::Transform* c = transform()->Find("Chassis/C")) {
        if (auto* col = c->gameObject()->GetComponent<engine::Collider>()) {
            const std::string& path = GameSettings::I()->materialDestroyed;
            // An empty path removes the material from the collider instead of keeping the old one.
            col->SetSharedMaterial(path.empty() ? nullptr : engine::Resources::Load<engine::PhysicMaterial>(path));
        }
        c->gameObject()->SetLayer(GameSettings::layerCarDestroyed);
    }
    // 6. Engine off for good.
    KillEngine();
    // 7. One more frame and physics step with the controls off, so the wheels and the sound settle.
    CustomUpdate(true);
    // destroyed must still be false here, as both steps return early once it is set. Wheels,
    // exhaust and sound are torn down only afterwards because these steps still use them.
    CustomFixedUpdate(engine::Time::fixedDeltaTime());
    // 8. The wheels fall off; exhaust and sound go.
    for (Kyvo_WheelCollider* w : Wheels())
        if (w) w->Destroy();
    if (exhaust) exhaust->Destroy();
    if (audioCar) audioCar->Destroy();
    // 9.
    destroyed = true;
    // 10. Smoke and fire at the engine model's fire point.
    if (VehicleHooks::Particles()) {
        auto* model = GetComponentInChildren<CarEngineModel>(true);
        // Without an engine model or fire point there is no smoke or fire, and CustomUpdate copes
        // with the missing emitters.
        if (model && model->fireSpawn) {
            // The spawn points are kept so that CustomUpdate can move the emitters along with the
            // wreck.
            smokeParticleSpawn = model->fireSpawn;
            fireParticleSpawn = model->fireSpawn;
            psS = VehicleHooks::NewEmitter(3);
            psF = VehicleHooks::NewEmitter(4);
            psS->enabled = true;
            psF->enabled = true;
            psS->position = psF->position = model->fireSpawn->position();
        }
    }
    // 11, 12. The death effect; the car leaves the in-match icons.
    VehicleHooks::Effects().SpawnDeathEffect(transform()->position());
    VehicleHooks::Hud().RemovePlayerIcon(*car);
}

// ---- visuals --------------------------------------------------------------------------------------------

// The body is searched again only when a body was built, merged or destroyed since, or the renderer found is gone.
engine::Renderer* Kyvo_CarControllerV3::BodyRenderer() {
    const unsigned revision = VehicleHooks::BodyRevision();
    if (!bodySearched_ || revision != bodyRevision_ || (bodyFound_ && !bodyRenderer_)) {
        bodySearched_ = true;
        bodyRevision_ = revision;
        bodyRenderer_ = VehicleHooks::Damage().BodyRenderer(*this);
        // Remembers a failed search too, so a car without a body is not searched in every frame
        // but only after the next change of revision.
        bodyFound_ = bodyRenderer_.get() != nullptr;
    }
    return bodyRenderer_.get();
}

void Kyvo_CarControllerV3::BrakeLights() {
    if (Quality() == Utility::GraphicsQuality::UltraLow) return;
    engine::Renderer* body = BodyRenderer();
    if (!body) return;
    const auto& mats = body->sharedMaterials();
    // The light texture goes on the second material, so a body with fewer than two is left alone.
    if (mats.size() < 2 || !mats[1]) return;
    // rearLightsOn limits the texture load to the moment the pedal state changes. It is also set
    // if the texture is missing, so the load is not tried again each frame.
    if (brakeInput > 0.0f && !rearLightsOn) {
        SetTexture(*mats[1], GameSettings::I()->carGlassLightsOn);
        rearLightsOn = true;
    } else if (brakeInput <= 0.0f && rearLightsOn) {
        SetTexture(*mats[1], GameSettings::I()->carGlassLightsOff);
        rearLightsOn = false;
    }
}

void Kyvo_CarControllerV3::TyreBlur() {
    const Utility::GraphicsQuality q = Quality();
    // At medium quality only the player's car gets blurred tyres, at high quality every car, and
    // at the other levels none.
    if (q == Utility::GraphicsQuality::Medium) {
        CarComponents* c = comps();
        if (!c || !c->isPlayer) return;
    } else if (q != Utility::GraphicsQuality::High) {
        return;
    }
    engine::Renderer* wheels = VehicleHooks::Visuals().WheelRenderer(*this);
    if (!wheels) return;
    bool fast = false;
    // One wheel above 200 rpm is enough. Turning backwards gives a negative value and does not
    // count.
    for (const auto& w : allWheelColliders)
        if (w && w->wheelCollider && w->wheelCollider->rpm() > 200.0f) fast = true;
    if (fast == tyreBlurred) return;
    const auto& tyres = CarCustomization::I()->tyres;
    const int i = VehicleHooks::Visuals().TyreIndex(*this);
    auto m = wheels->material();
    // Leaves before tyreBlurred is stored, so the change is tried again in the next frame.
    if (i < 0 || i >= int(tyres.size()) || !m) return;
    SetTexture(*m, fast ? tyres[std::size_t(i)].blurred : tyres[std::size_t(i)].normal);
    tyreBlurred = fast;
}

// ---- handling preset -------------------------------------------------------------------------------------

void Kyvo_CarControllerV3::ApplyBehaviourSetting(GameSettings::BehaviorType t) {
    // The car's values are copied into a plain struct, changed there by Cars and written back, so
    // the preset code needs neither this class nor the physics wheels.
    CarHandling h;
    h.behaviour = behaviour;
    h.steeringHelper = steeringHelper;
    h.steerHelperLinearVelStrength = steerHelperLinearVelStrength;
    h.steerHelperAngularVelStrength = steerHelperAngularVelStrength;
    // Runs in step with h.allWheelColliders: a skipped wheel is in neither list, so index i means
    // the same wheel in both. Cars must keep the number and order of the entries.
    std::vector<Kyvo_WheelCollider*> wheels;
    for (const auto& r : allWheelColliders) {
        Kyvo_WheelCollider* w = r.get();
        if (!w) continue;
        w->EnsureCreated();
        if (!w->wheelCollider) continue;
        WheelHandling wh;
        wh.forwardFrictionCurve = w->forwardFrictionCurve;
        wh.sidewaysFrictionCurve = w->sidewaysFrictionCurve;
        wh.physicsForward = w->wheelCollider->forwardFriction();
        wh.physicsSideways = w->wheelCollider->sidewaysFriction();
        wh.forceAppPointDistance = w->wheelCollider->forceAppPointDistance();
        h.allWheelColliders.push_back(wh);
        wheels.push_back(w);
    }
    Cars::ApplyCarBehaviourSetting(h, t);
    // CustomUpdate compares this value with the game's setting. If it did not match afterwards,
    // the preset would be applied again in every frame.
    behaviour = h.behaviour;
    steeringHelper = h.steeringHelper;
    steerHelperLinearVelStrength = h.steerHelperLinearVelStrength;
    steerHelperAngularVelStrength = h.steerHelperAngularVelStrength;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        Kyvo_WheelCollider* w = wheels[i];
        const WheelHandling& wh = h.allWheelColliders[i];
        w->forwardFrictionCurve = wh.forwardFrictionCurve;
        w->sidewaysFrictionCurve = wh.sidewaysFrictionCurve;
        w->wheelCollider->SetForceAppPointDistance(wh.forceAppPointDistance);
        // Curves that are not pushed at once reach the physics wheel at its next ground refresh.
        w->wheelCollider->SetForwardFriction(wh.physicsForward);
        w->wheelCollider->SetSidewaysFriction(wh.physicsSideways);
    }
}

// ---- registration -----------------------------------------------------------------------------------------

WRK_TYPE(Kyvo_CarControllerV3) {
    // The text is the name by which the registry knows the field. A member can be renamed in the
    // code alone, but a changed text no longer matches what refers to the old name.
    t.Field("FrontLeftWheelCollider", &Kyvo_CarControllerV3::FrontLeftWheelCollider);
    t.Field("FrontRightWheelCollider", &Kyvo_CarControllerV3::FrontRightWheelCollider);
    t.Field("RearLeftWheelCollider", &Kyvo_CarControllerV3::RearLeftWheelCollider);
    t.Field("RearRightWheelCollider", &Kyvo_CarControllerV3::RearRightWheelCollider);
    t.Field("fakeWheels", &Kyvo_CarControllerV3::fakeWheels);
    t.Field("COM", &Kyvo_CarControllerV3::COM);
    t.Field("steeringWheel", &Kyvo_CarControllerV3::steeringWheel);
    t.Field("needleRPM", &Kyvo_CarControllerV3::needleRPM);
    t.Field("needleSpeed", &Kyvo_CarControllerV3::needleSpeed);
    t.Field("needleLeft", &Kyvo_CarControllerV3::needleLeft);
    t.Field("needleRight", &Kyvo_CarControllerV3::needleRight);
    t.Field("steeringWheelLeft", &Kyvo_CarControllerV3::steeringWheelLeft);
    t.Field("steeringWheelRight", &Kyvo_CarControllerV3::steeringWheelRight);
    t.Field("cameraFP", &Kyvo_CarControllerV3::cameraFP);
    t.Field("cameraTP", &Kyvo_CarControllerV3::cameraTP);
    t.Field("cameraHood", &Kyvo_CarControllerV3::cameraHood);
    t.Field("cameraWheel", &Kyvo_CarControllerV3::cameraWheel);
    t.Field("carIconOffset", &Kyvo_CarControllerV3::carIconOffset);
    t.Field("exhaust", &Kyvo_CarControllerV3::exhaust);
    t.Field("engine", &Kyvo_CarControllerV3::engine);
    // If this is left empty, OnCreate falls back to default stats with a warning.
    t.Field("stats", &Kyvo_CarControllerV3::stats);
    t.Field("canControl", &Kyvo_CarControllerV3::canControl);
    t.Field("useNOS", &Kyvo_CarControllerV3::useNOS);
    t.Field("runEngineAtAwake", &Kyvo_CarControllerV3::runEngineAtAwake);
    t.Field("useRevLimiter", &Kyvo_CarControllerV3::useRevLimiter);
    t.Field("NGear", &Kyvo_CarControllerV3::NGear);
    t.Field("semiAutomaticGear", &Kyvo_CarControllerV3::semiAutomaticGear);
    t.Field("useClutchMarginAtFirstGear", &Kyvo_CarControllerV3::useClutchMarginAtFirstGear);
    t.Field("autoGenerateGearCurves", &Kyvo_CarControllerV3::autoGenerateGearCurves);
    t.Field("autoGenerateTargetSpeedsForChangingGear", &Kyvo_CarControllerV3::autoGenerateTargetSpeedsForChangingGear);
    t.Field("ABS", &Kyvo_CarControllerV3::ABS);
    t.Field("TCS", &Kyvo_CarControllerV3::TCS);
    t.Field("ESP", &Kyvo_CarControllerV3::ESP);
    t.Field("steeringHelper", &Kyvo_CarControllerV3::steeringHelper);
    t.Field("ABSThreshold", &Kyvo_CarControllerV3::ABSThreshold);
    t.Field("TCSStrength", &Kyvo_CarControllerV3::TCSStrength);
    t.Field("ESPThreshold", &Kyvo_CarControllerV3::ESPThreshold);
    t.Field("ESPStrength", &Kyvo_CarControllerV3::ESPStrength);
    t.Field("steerHelperLinearVelStrength", &Kyvo_CarControllerV3::steerHelperLinearVelStrength);
    t.Field("steerHelperAngularVelStrength", &Kyvo_CarControllerV3::steerHelperAngularVelStrength);
    t.Field("applyCounterSteering", &Kyvo_CarControllerV3::applyCounterSteering);
    // Zero or less switches the downforce off.
    t.Field("downForce", &Kyvo_CarControllerV3::downForce);
    t.Field("boostMax", &Kyvo_CarControllerV3::boostMax);
    t.Field("boostUsageRate", &Kyvo_CarControllerV3::boostUsageRate);
    t.Field("boostRechargeRate", &Kyvo_CarControllerV3::boostRechargeRate);
    t.Field("boostRechargeCooldown", &Kyvo_CarControllerV3::boostRechargeCooldown);
    t.Field("steerNoiseMax", &Kyvo_CarControllerV3::steerNoiseMax);
    t.Field("steerNoiseLerpSpeed", &Kyvo_CarControllerV3::steerNoiseLerpSpeed);
    // When this is off, the effective steering follows the input at once at any speed.
    t.Field("steerAngleSensitivityAdjuster", &Kyvo_CarControllerV3::steerAngleSensitivityAdjuster);
    t.Field("autoSkidmarks", &Kyvo_CarControllerV3::autoSkidmarks);
}
