/*
 * Simulates a four-wheel car from raw pedal and steering values. Each frame the controller picks
 * gears and moves the clutch; each physics step it lets the wheels read contact, slip and rpm,
 * then computes the engine rpm and writes motor, brake and steering values back. The two rhythms
 * meet in shared members: clutchInput, currentGear and direction come from the frame side,
 * engineRPM, speed and cutGas from the physics side. A clutchInput of 1 means that no motor torque
 * reaches the wheels.
 */
#include "vehicle/Kyvo_CarControllerSimple.h"

#include <cmath>

#include "core/GameSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarDynamics.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {
float RoadSpeed(const Kyvo_WheelColliderSimple* w) { return w ? w->wheelRPMToSpeed : 0.0f; }
float Sideways(const Kyvo_WheelColliderSimple* w) { return w ? w->wheelHit.sidewaysSlip : 0.0f; }
}  // namespace

// ---- the simple wheel ----------------------------------------------------------------------------------------

engine::WheelCollider* Kyvo_WheelColliderSimple::wheelCollider() {
    if (!wheelCollider_) wheelCollider_ = GetComponent<engine::WheelCollider>();
    return wheelCollider_.get();
}

// Runs once, from the wheel's own OnCreate or from the controller's, whichever comes first. The
// controller's body is used if already known; otherwise the wheel searches its parents.
void Kyvo_WheelColliderSimple::EnsureCreated() {
    if (setUp_) return;
    setUp_ = true;
    carController = GetComponentInParent<Kyvo_CarControllerSimple>(true);
    rigid = carController && carController->rigid ? carController->rigid.get()
                                                   : GetComponentInParent<engine::Rigidbody>(true);
    if (engine::WheelCollider* wc = wheelCollider()) {
        if (rigid) wc->SetMass(rigid->mass() / 10.0f * wc->radius());
        forwardFrictionCurve = wc->forwardFriction();
        sidewaysFrictionCurve = wc->sidewaysFriction();
        orgForwardStiffness = forwardFrictionCurve.stiffness;
        orgSidewaysStiffness = sidewaysFrictionCurve.stiffness;
        wc->SetForwardFriction(forwardFrictionCurve);
        wc->SetSidewaysFriction(sidewaysFrictionCurve);
    }
    frontWheel = transform()->localPosition().z > 0.0f;
}

// Takes out the local z rotation, then writes the curves with the stiffness recorded at creation,
// which undoes changes made to it in between.
void Kyvo_WheelColliderSimple::OnStart() {
    const Vector3 e = transform()->localEulerAngles();
    transform()->SetLocalEulerAngles(Vector3(e.x, e.y, 0.0f));
    if (engine::WheelCollider* wc = wheelCollider()) {
        forwardFrictionCurve.stiffness = orgForwardStiffness;
        sidewaysFrictionCurve.stiffness = orgSidewaysStiffness;
        wc->SetForwardFriction(forwardFrictionCurve);
        wc->SetSidewaysFriction(sidewaysFrictionCurve);
        wc->SetWheelDampingRate(1.0f);
    }
}

void Kyvo_WheelColliderSimple::UpdateModel() {
    engine::WheelCollider* wc = wheelCollider();
    if (!wc) return;
    wc->GetWorldPose(wheelWorldPosition, wheelWorldRotation);
    if (engine::Transform* m = wheelModel.get()) {
        // Front models follow the physics wheel's position; the others only turn.
        if (frontWheel) m->SetPosition(wheelWorldPosition);
        m->SetRotation(wheelWorldRotation);
        wheelLocalEuler = m->localEulerAngles();
    }
}

void Kyvo_WheelColliderSimple::FixedStep() {
    engine::WheelCollider* wc = wheelCollider();
    // Cleared before the query and again when it fails, so an airborne wheel reports zero slip and
    // a zero normal. Brake, the drift values and SteerHelper rely on that.
    wheelHit = engine::WheelHit{};
    isGrounded = wc && wc->GetGroundHit(wheelHit);
    if (!isGrounded) wheelHit = engine::WheelHit{};
    if (!wc) return;
    steerAngle = wc->steerAngle();
    rpm = wc->rpm();
    // Forward slip lowers the speed taken from the wheel: at slip 0.4 the factor is 0.9.
    wheelRPMToSpeed = car_dynamics::WheelRoadSpeed(rpm, wc->radius(), 2.8f, 1.0f) *
                      Mathf::Lerp(1.0f, 0.75f, wheelHit.forwardSlip);
    if (isGrounded) {
        wheelSlipAmountSideways = std::fabs(wheelHit.sidewaysSlip);
        wheelSlipAmountForward = std::fabs(wheelHit.forwardSlip);
    } else {
        wheelSlipAmountSideways = wheelSlipAmountForward = 0.0f;
    }
    totalSlip = wheelSlipAmountForward / 5.0f + wheelSlipAmountSideways;
}

void Kyvo_WheelColliderSimple::Destroy() { engine::Object::Destroy(gameObject()); }

// ---- the controller ------------------------------------------------------------------------------------------

float Kyvo_CarControllerSimple::_gasInput() const {
    // While reversing the pedals swap, so brakeInput 0.8 gives 0.8 gas; PhysicsStep multiplies the
    // torque by direction to push the car backwards.
    if (fuelInput <= 0.25f || changingGear || cutGas) return 0.0f;
    return Mathf::Clamp01(direction == -1 ? brakeInput : gasInput);
}

float Kyvo_CarControllerSimple::_brakeInput() const {
    if (cutGas) return 0.0f;
    return Mathf::Clamp01(direction == -1 ? gasInput : brakeInput);
}

// The order is fixed, because PhysicsStep addresses the wheels by index 0 to 3. Entries can be
// null.
std::array<Kyvo_WheelColliderSimple*, 4> Kyvo_CarControllerSimple::Wheels() const {
    return {FrontLeftWheelCollider.get(), FrontRightWheelCollider.get(), RearLeftWheelCollider.get(),
            RearRightWheelCollider.get()};
}

void Kyvo_CarControllerSimple::OnCreate() {
    if (setUp_) return;
    setUp_ = true;
    // The body comes before the wheels because their EnsureCreated reads it from the controller.
    rigid = GetComponent<engine::Rigidbody>();
    if (rigid) {
        rigid->SetMaxAngularVelocity(GameSettings::maxAngularVelocity);
        rigid->SetDrag(0.05f);
        rigid->SetAngularDrag(0.25f);
    }
    allWheelColliders.clear();
    for (auto* w : GetComponentsInChildren<Kyvo_WheelColliderSimple>(true)) {
        w->EnsureCreated();
        allWheelColliders.emplace_back(w);
    }
    if (FrontLeftWheelCollider) FrontLeftWheelCollider->wheelModel = FrontLeftWheelTransform;
    if (FrontRightWheelCollider) FrontRightWheelCollider->wheelModel = FrontRightWheelTransform;
    if (RearLeftWheelCollider) RearLeftWheelCollider->wheelModel = RearLeftWheelTransform;
    if (RearRightWheelCollider) RearRightWheelCollider->wheelModel = RearRightWheelTransform;
    // Recorded here because PhysicsStep overwrites steerAngle with a limit that depends on speed.
    orgSteerAngle = steerAngle;
    GearTable();
    if (rigid && COM) rigid->SetCenterOfMass(transform()->InverseTransformPoint(COM->position()));
}

// Splits the top speed evenly: 220 km/h over 6 gears gives 36.7, 73.3, 110 and so on up to 220. A
// changed maxspeed triggers a rebuild and a return to gear 0; a changed totalGears alone doesn't.
// If maxspeed is 0 from the start the table stays empty, which GearBox and PhysicsStep allow for.
void Kyvo_CarControllerSimple::GearTable() {
    if (defMaxSpeed == maxspeed) return;
    const int n = totalGears < 1 ? 1 : totalGears;
    currentGear = 0;
    gearSpeed.assign(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) gearSpeed[std::size_t(i)] = maxspeed * float(i + 1) / float(n);
    defMaxSpeed = maxspeed;
}

void Kyvo_CarControllerSimple::OnStart() {
    if (runEngineAtAwake && !engineRunning && !engineStarting) StartEngine();
}

// ChangingGear clears the flag only after its wait. If that wait never finished, the flag would
// hold the gas at zero and block further shifts.
void Kyvo_CarControllerSimple::OnEnable() { changingGear = false; }

void Kyvo_CarControllerSimple::StartEngine() { StartCoroutine(EngineStart()); }

// The engine runs after one second, but engineStarting stays set for two, which keeps FrameStep
// from starting a second sequence meanwhile. fuelInput is raised because _gasInput gives nothing
// at 0.25 or below.
engine::Task Kyvo_CarControllerSimple::EngineStart() {
    engineRunning = false;
    engineStarting = true;
    co_await engine::WaitForSeconds{1.0f};
    engineRunning = true;
    fuelInput = 1.0f;
    co_await engine::WaitForSeconds{1.0f};
    engineStarting = false;
}

// _gasInput returns 0 while changingGear is set, so the car coasts through the wait. Gear and
// direction switch together after it.
engine::Task Kyvo_CarControllerSimple::ChangingGear(int gear) {
    changingGear = true;
    co_await engine::WaitForSeconds{0.3f};
    const car_dynamics::GearSelection selected = car_dynamics::SelectGear(gear);
    currentGear = selected.gear;
    direction = selected.direction;
    changingGear = false;
}

void Kyvo_CarControllerSimple::FrameStep() {
    if (destroyed) return;
    // The raw throttle restarts a switched-off engine.
    if (!engineRunning && !engineStarting && gasInput != 0.0f) StartEngine();
    GearBox();
    Clutch();
    // Destroy calls this method directly, so the component may be switched off here; the models
    // are then left alone.
    if (isActiveAndEnabled()) {
        for (Kyvo_WheelColliderSimple* w : Wheels())
            if (w) w->UpdateModel();
        for (const auto& w : extraWheels)
            if (w) w->UpdateModel();
    }
}

void Kyvo_CarControllerSimple::GearBox() {
    if (gearSpeed.empty()) return;
    const float lz = rigid ? Vector3::Dot(rigid->velocity(), transform()->forward()) : 0.0f;
    // Reverse needs the brake almost fully pressed and a forward speed below 1 m/s. Going forward
    // again needs the brake released and less than 1 m/s backwards. lz is in m/s, while speed is
    // in km/h.
    if (brakeInput > 0.9f && lz < 1.0f && canGoReverseNow && !changingGear && direction != -1) {
        StartCoroutine(ChangingGear(-1));
    } else if (brakeInput < 0.1f && lz > -1.0f && direction == -1 && !changingGear) {
        StartCoroutine(ChangingGear(0));
    }
    const int n = int(gearSpeed.size());
    const int g = Mathf::Clamp(currentGear, 0, n - 1);
    Kyvo_WheelColliderSimple* fl = FrontLeftWheelCollider.get();
    // Up at 70% of this gear's top, down below 50% of the top of the gear beneath. With tops of
    // 36.7 and 73.3, gear 0 goes up at 25.7 km/h and gear 1 goes down under 18.3; the gap prevents
    // constant shifting. The rpm test stops upshifts while the front left wheel rolls backwards.
    if (g < n - 1 && !changingGear && speed >= 0.7f * gearSpeed[std::size_t(g)] && fl && fl->rpm > 0.0f) {
        StartCoroutine(ChangingGear(g + 1));
    } else if (g > 0 && !changingGear && speed < 0.5f * gearSpeed[std::size_t(g - 1)] && direction != -1) {
        StartCoroutine(ChangingGear(g - 1));
    }
}

void Kyvo_CarControllerSimple::Clutch() {
    const float dt = engine::Time::deltaTime();
    // Fades from 1 at 0 rpm to 0 at minEngineRPM: 250 of 1000 rpm gives 0.75. PhysicsStep adds it
    // to the rpm target, which keeps a running engine turning without gas.
    idleInput = engineRunning ? Mathf::Lerp(1.0f, 0.0f, car_dynamics::SafeDiv(engineRPM, minEngineRPM)) : 0.0f;
    // PhysicsStep sets cutGas at 1.05 times the red line and clears it below the red line, 7350
    // and 7000 rpm by default. In between it keeps its state.
    if (cutGas) {
        clutchInput = 1.0f;
    } else if (speed <= 10.0f) {
        const float rear = (RoadSpeed(RearLeftWheelCollider.get()) + RoadSpeed(RearRightWheelCollider.get())) * 0.5f;
        // Without gas the clutch opens to 1; with gas it closes further as the rear wheels speed
        // up. At a rear speed of 5, full gas gives a target of 0.1 and half gas 0.55.
        const float target = Mathf::Lerp(1.0f, Mathf::Lerp(0.2f, 0.0f, rear / 10.0f), std::fabs(_gasInput()));
        clutchInput = Mathf::Lerp(clutchInput, target, dt * 50.0f);
    } else {
        clutchInput = Mathf::Lerp(clutchInput, changingGear ? 1.0f : 0.0f, dt * 10.0f);
    }
    // Comes after the blending so that the handbrake wins over the branches above.
    if (handbrakeInput >= 0.1f) clutchInput = 1.0f;
    clutchInput = Mathf::Clamp01(clutchInput);
}

void Kyvo_CarControllerSimple::Brake(Kyvo_WheelColliderSimple* w, float torque) {
    engine::WheelCollider* wc = w ? w->wheelCollider() : nullptr;
    if (!wc) return;
    // ABS releases a slipping wheel completely.
    if (handbrakeInput <= 0.1f && std::fabs(w->wheelHit.forwardSlip) * Mathf::Clamp01(torque) >= ABSThreshold)
        torque = 0.0f;
    wc->SetBrakeTorque(torque);
}

// The order matters: the wheels refresh first because later stages use their slip, rpm and
// contact, and the drift value is set before steering uses it. cutGas changes after the motor and
// brakes, so the limiter acts on them one step later.
void Kyvo_CarControllerSimple::PhysicsStep() {
    const float dt = engine::Time::fixedDeltaTime();
    // 1.
    speed = rigid ? rigid->velocity().magnitude() * 3.6f : 0.0f;
    if (destroyed) return;
    // 2.
    const auto wheels = Wheels();
    for (Kyvo_WheelColliderSimple* w : wheels)
        if (w) w->FixedStep();
    for (const auto& w : extraWheels)
        if (w) w->UpdateModel();
    // 3. Engine and motor.
    steerAngle = Mathf::Lerp(orgSteerAngle, highspeedsteerAngle, car_dynamics::SafeDiv(speed, highspeedsteerAngleAtspeed));
    const float gas = _gasInput();
    const int g = gearSpeed.empty() ? 0 : Mathf::Clamp(currentGear, 0, int(gearSpeed.size()) - 1);
    const float top = gearSpeed.empty() ? 0.0f : gearSpeed[std::size_t(g)];
    const float rearSum = RoadSpeed(RearLeftWheelCollider.get()) + RoadSpeed(RearRightWheelCollider.get());
    // The part of the engine rpm that comes from the wheels. With clutchInput 0, both rear wheels
    // at 55 and a gear top of 110, it is 0.5. Multiplying by direction makes it positive in
    // reverse.
    const float share =
        Mathf::Clamp01(car_dynamics::SafeDiv((1.0f - clutchInput) * (rearSum * float(direction) * 0.5f), top));
    // A sum of 0.5 gives a target of 7700 * 0.5 = 3850 rpm, approached by at most 100 rpm per
    // step.
    float raw = Mathf::MoveTowards(rawEngineRPM,
                                   maxEngineRPM * 1.1f * Mathf::Clamp01(share + gas * clutchInput + idleInput), 100.0f);
    rawEngineRPM = Mathf::Clamp(raw, 0.0f, 1.1f * maxEngineRPM) * fuelInput;
    // The smoothing speeds up with the rpm: at half the red line the rate is 27.5, which closes
    // 55% of the gap in a step of 0.02 s.
    engineRPM = Mathf::Lerp(engineRPM, rawEngineRPM,
                            Mathf::Lerp(5.0f, 50.0f, car_dynamics::SafeDiv(rawEngineRPM, maxEngineRPM)) * dt);
    canGoReverseNow = true;
    for (Kyvo_WheelColliderSimple* w : wheels) {
        engine::WheelCollider* wc = w ? w->wheelCollider() : nullptr;
        if (!wc) continue;
        float torque = engineTorque * 0.5f;
        // Each wheel starts from half of engineTorque, 1500 by default. Traction control works
        // from 100 rpm on, and the clamp holds its result between 750 and 3000.
        if (std::fabs(w->rpm) >= 100.0f) {
            torque = car_dynamics::TractionControl(torque, w->rpm, w->wheelHit.forwardSlip, TCSStrength, engineTorque,
                                                   TCSAct);
            torque = Mathf::Clamp(torque, 0.25f * engineTorque, engineTorque);
        } else {
            TCSAct = false;
        }
        // Placed after the clamp, which would otherwise lift the zero back to a quarter of
        // engineTorque.
        if (speed > maxspeed || !engineRunning) torque = 0.0f;
        wc->SetMotorTorque(engineFactor * gas * torque * (1.0f - clutchInput) * float(direction));
    }
    // 4. Brakes.
    if (handbrakeInput > 0.1f) {
        Brake(RearLeftWheelCollider.get(), brakeTorque * 1.5f * handbrakeInput);
        Brake(RearRightWheelCollider.get(), brakeTorque * 1.5f * handbrakeInput);
    } else {
        // These calls also run with the pedal at zero, which releases brakes set in earlier steps.
        // Full pedal gives 2500 in front and 1250 behind by default.
        const float b = _brakeInput();
        Brake(FrontLeftWheelCollider.get(), brakeTorque * b);
        Brake(FrontRightWheelCollider.get(), brakeTorque * b);
        Brake(RearLeftWheelCollider.get(), brakeTorque * b * 0.5f);
        Brake(RearRightWheelCollider.get(), brakeTorque * b * 0.5f);
    }
    // 5. Anti-roll bars along each wheel's own up axis.
    if (rigid) {
        std::array<float, 4> t{};
        for (std::size_t i = 0; i < 4; ++i) {
            Kyvo_WheelColliderSimple* w = wheels[i];
            engine::WheelCollider* wc = w ? w->wheelCollider() : nullptr;
            // A missing or airborne wheel counts as 1, the extended end of the travel.
            t[i] = 1.0f;
            if (w && w->isGrounded && wc)
                t[i] = car_dynamics::SuspensionTravel(w->transform()->InverseTransformPoint(w->wheelHit.point).y,
                                                      wc->radius(), wc->suspensionDistance());
        }
        // Force goes only through wheels that touch the ground, so with one wheel of a pair in the
        // air just the other is pushed.
        const auto push = [&](std::size_t i, float f) {
            Kyvo_WheelColliderSimple* w = wheels[i];
            if (w && w->isGrounded && f != 0.0f)
                rigid->AddForceAtPosition(w->transform()->up() * f, w->transform()->position());
        };
        if (wheels[0] && wheels[1]) {
            // With travel 1 on the left and 0.4 on the right, f is 3000: the left side is pushed
            // down and the right side up, against the roll.
            const float f = (t[0] - t[1]) * 5000.0f;
            push(0, -f);
            push(1, f);
        }
        if (wheels[2] && wheels[3]) {
            const float f = (t[2] - t[3]) * 5000.0f;
            push(2, -f);
            push(3, f);
        }
        if (wheels[0] && wheels[2]) {
            const float v = (t[0] - t[2]) * antiRollVertical;
            push(0, -v);
            push(2, v);
        }
        if (wheels[1] && wheels[3]) {
            const float v = (t[1] - t[3]) * antiRollVertical;
            push(1, -v);
            push(3, v);
        }
    }
    // 6. Drift values (the previous step's drifting flag decides).
    const float rrSide = Sideways(wheels[3]);
    // Slip 0.4 on the rear right wheel gives 0.3, but not in the first step above 0.25.
    driftAngle = (speed > 1.0f && driftingNow) ? rrSide * 0.75f : 0.0f;
    driftingNow = std::fabs(rrSide) > 0.25f;
    // 7. Rev limiter.
    if (useRevLimiter && engineRPM >= 1.05f * maxEngineRPM)
        cutGas = true;
    else if (engineRPM < maxEngineRPM)
        cutGas = false;
    // 8. Steering of the front wheels.
    const float a = currentGear > 0 ? steerAngle * (steerInput + driftAngle) : steerAngle * steerInput;
    for (Kyvo_WheelColliderSimple* w : {wheels[0], wheels[1]})
        if (engine::WheelCollider* wc = w ? w->wheelCollider() : nullptr)
            wc->SetSteerAngle(Mathf::Clamp(a, -steerAngle, steerAngle));
    // 9. Steering helper.
    if (steeringHelper) SteerHelper();
    // 10. Stability check; its braking comes after the brakes above and overrides the front pair.
    frontSlip = Sideways(wheels[0]) + Sideways(wheels[1]);
    rearSlip = Sideways(wheels[2]) + Sideways(wheels[3]);
    overSteering = std::fabs(frontSlip) >= ESPThreshold;
    underSteering = std::fabs(rearSlip) >= ESPThreshold && !overSteering;
    if (std::fabs(frontSlip) >= ESPThreshold && std::fabs(rearSlip) >= ESPThreshold) {
        // The sign of rearSlip picks the wheel: at 0.4 the right front gets 2500 * 0.5 * 0.4 =
        // 500, and the left gets 0, which also cancels its pedal braking.
        Brake(wheels[0], brakeTorque * ESPStrength * Mathf::Max(0.0f, -rearSlip));
        Brake(wheels[1], brakeTorque * ESPStrength * Mathf::Max(0.0f, rearSlip));
    }
}

void Kyvo_CarControllerSimple::SteerHelper() {
    // The two heading markers are made one per step, the first steps after the helper starts.
    if (!steeringDirection) {
        engine::GameObject* m = engine::GameObject::Create("Steering Direction", transform());
        m->transform()->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
        m->transform()->SetLocalScale(Vector3(0.1f, 0.1f, 3.0f));
        steeringDirection = m->transform();
        return;
    }
    if (!velocityDirection) {
        engine::GameObject* m = engine::GameObject::Create("Velocity Direction", transform());
        m->transform()->SetLocalPosition(Vector3(-1.0f, 2.0f, 0.0f));
        m->transform()->SetLocalScale(Vector3(0.1f, 0.1f, 3.0f));
        velocityDirection = m->transform();
        return;
    }
    if (!rigid) return;
    // Needs all four wheels present and on the ground; FixedStep leaves a zero normal when there
    // is no contact.
    for (Kyvo_WheelColliderSimple* w : Wheels())
        if (!w || w->wheelHit.normal == Vector3::zero()) return;
    Kyvo_WheelColliderSimple* fl = FrontLeftWheelCollider.get();
    Quaternion velRot = velocityDirection->localRotation();
    // FixedStep read this angle before the new steering was set, so the heading is the one from
    // the step before.
    Quaternion steerRot = Quaternion::Euler(0.0f, fl ? fl->steerAngle : 0.0f, 0.0f);
    Kyvo_CarControllerV3::SteerHelperStep(*rigid, *transform(),
                                          Kyvo_CarControllerV3::SteerHelperState{velRot, steerRot, velocityAngle, oldRotation},
                                          rigid->velocity(), rigid->angularVelocity(), steerHelperLinearVelStrength,
                                          steerHelperAngularVelStrength, engine::Time::fixedDeltaTime());
    // The marker holds the velocity heading until the next step reads it back above.
    velocityDirection->SetLocalRotation(velRot);
    steeringDirection->SetLocalRotation(steerRot);
}

// Puts the inputs to rest and runs one last frame and physics step, so the engine-off state is
// written before the wheels are removed. Zero gas keeps FrameStep from restarting the engine, and
// brakeInput 0.1 starts no change into or out of reverse. destroyed is set last because both steps
// stop early once it is true.
void Kyvo_CarControllerSimple::Destroy() {
    if (destroyed) return;
    steerInput = 0.0f;
    handbrakeInput = 0.0f;
    engineRunning = false;
    gasInput = 0.0f;
    brakeInput = 0.1f;
    fuelInput = 0.0f;
    FrameStep();
    PhysicsStep();
    for (Kyvo_WheelColliderSimple* w : Wheels())
        if (w) w->Destroy();
    destroyed = true;
}

// Registers no fields: the wheel takes its body and curves at creation and its model from the
// controller.
WRK_TYPE(Kyvo_WheelColliderSimple) {}

// Lists the template members by name. Inputs, running state and values that OnCreate derives, such
// as orgSteerAngle and gearSpeed, are not registered.
WRK_TYPE(Kyvo_CarControllerSimple) {
    t.Field("FrontLeftWheelCollider", &Kyvo_CarControllerSimple::FrontLeftWheelCollider);
    t.Field("FrontRightWheelCollider", &Kyvo_CarControllerSimple::FrontRightWheelCollider);
    t.Field("RearLeftWheelCollider", &Kyvo_CarControllerSimple::RearLeftWheelCollider);
    t.Field("RearRightWheelCollider", &Kyvo_CarControllerSimple::RearRightWheelCollider);
    t.Field("FrontLeftWheelTransform", &Kyvo_CarControllerSimple::FrontLeftWheelTransform);
    t.Field("FrontRightWheelTransform", &Kyvo_CarControllerSimple::FrontRightWheelTransform);
    t.Field("RearLeftWheelTransform", &Kyvo_CarControllerSimple::RearLeftWheelTransform);
    t.Field("RearRightWheelTransform", &Kyvo_CarControllerSimple::RearRightWheelTransform);
    t.Field("extraWheels", &Kyvo_CarControllerSimple::extraWheels);
    t.Field("COM", &Kyvo_CarControllerSimple::COM);
    t.Field("engineTorque", &Kyvo_CarControllerSimple::engineTorque);
    t.Field("brakeTorque", &Kyvo_CarControllerSimple::brakeTorque);
    t.Field("maxEngineRPM", &Kyvo_CarControllerSimple::maxEngineRPM);
    t.Field("minEngineRPM", &Kyvo_CarControllerSimple::minEngineRPM);
    t.Field("maxspeed", &Kyvo_CarControllerSimple::maxspeed);
    t.Field("totalGears", &Kyvo_CarControllerSimple::totalGears);
    t.Field("steerAngle", &Kyvo_CarControllerSimple::steerAngle);
    t.Field("highspeedsteerAngle", &Kyvo_CarControllerSimple::highspeedsteerAngle);
    t.Field("highspeedsteerAngleAtspeed", &Kyvo_CarControllerSimple::highspeedsteerAngleAtspeed);
    t.Field("antiRollVertical", &Kyvo_CarControllerSimple::antiRollVertical);
    t.Field("engineFactor", &Kyvo_CarControllerSimple::engineFactor);
    t.Field("runEngineAtAwake", &Kyvo_CarControllerSimple::runEngineAtAwake);
    t.Field("useRevLimiter", &Kyvo_CarControllerSimple::useRevLimiter);
    t.Field("steeringHelper", &Kyvo_CarControllerSimple::steeringHelper);
    t.Field("ABSThreshold", &Kyvo_CarControllerSimple::ABSThreshold);
    t.Field("TCSStrength", &Kyvo_CarControllerSimple::TCSStrength);
    t.Field("ESPThreshold", &Kyvo_CarControllerSimple::ESPThreshold);
    t.Field("ESPStrength", &Kyvo_CarControllerSimple::ESPStrength);
    t.Field("steerHelperLinearVelStrength", &Kyvo_CarControllerSimple::steerHelperLinearVelStrength);
    t.Field("steerHelperAngularVelStrength", &Kyvo_CarControllerSimple::steerHelperAngularVelStrength);
}
