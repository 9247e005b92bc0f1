/*
 * Turns pedal, wheel and body values into torque, brake, steering, boost and lean values for a
 * car. The functions keep no state: memory such as the last engine rpm, the boost charge or the
 * lean comes in as a parameter and goes back as a result or through a reference, so the caller has
 * to store it and pass it in again at the next step. BuildGearTables comes before
 * BuildTorqueCurves, which takes its number of gears and the first gear's top speed from the
 * finished table.
 */
#include "vehicle/CarDynamics.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace car_dynamics {

using engine::Mathf;

// 0 / 0 gives NaN, which Mathf::Clamp would let through because both of its comparisons are false
// for it, so it is replaced here before it can reach a stored rpm or angle.
float SafeDiv(float a, float b) {
    float r = a / b;
    return std::isnan(r) ? 0.0f : r;
}

// ---- effective inputs --------------------------------------------------------------------------------------

float EffectiveGas(const PedalState& p) {
    // Fuel at or below 0.25 counts as none, so the engine gives no drive well before fuelInput
    // reaches 0.
    if (p.fuelInput <= 0.25f || p.changingGear || p.cutGas) return 0.0f;
    if (p.semiAutomaticGear) return Mathf::Clamp01(p.gasInput);
    // With automatic gears the pedals swap in reverse: the brake pedal drives the car backwards
    // and, in EffectiveBrake, the gas pedal brakes it.
    return p.direction == -1 ? Mathf::Clamp01(p.brakeInput) : Mathf::Clamp01(p.gasInput);
}

float EffectiveBrake(const PedalState& p) {
    if (p.semiAutomaticGear) return Mathf::Clamp01(p.brakeInput);
    if (p.cutGas) return 0.0f;
    return p.direction == -1 ? Mathf::Clamp01(p.gasInput) : Mathf::Clamp01(p.brakeInput);
}

// 1 is the neutral factor. The test uses the effective gas, so a gear change, a rev cut or missing
// fuel also ends the boost.
float EffectiveBoost(const PedalState& p) {
    return (p.useNOS && EffectiveGas(p) >= 0.5f && p.boostCur > 0.0f) ? p.boostInput : 1.0f;
}

// ---- gear tables and torque curves ---------------------------------------------------------------------------

void BuildGearTables(float maxSpeed, int gears, float threshold, bool autoTargets, std::vector<float>& maxSpeedForGear,
                     std::vector<float>& targetSpeedForGear) {
    const int n = gears < 1 ? 1 : gears;
    const std::size_t targets = std::size_t(n > 1 ? n - 1 : 1);
    // The tables are reset only when their size changes, so without autoTargets the shift speeds
    // already in targetSpeedForGear survive a rebuild.
    if (maxSpeedForGear.size() != std::size_t(n)) maxSpeedForGear.assign(std::size_t(n), 0.0f);
    if (targetSpeedForGear.size() != targets) targetSpeedForGear.assign(targets, 0.0f);
    // For maxSpeed 200, 5 gears and threshold 0.85 the top speeds are 44, 88, 132, 176 and 220,
    // and the shift targets 34, 68, 102 and 136, each below its gear's top speed.
    for (int i = 0; i < n; ++i) maxSpeedForGear[std::size_t(i)] = maxSpeed * 1.1f * float(i + 1) / float(n);
    if (autoTargets) {
        for (std::size_t i = 0; i < targets; ++i)
            targetSpeedForGear[i] = maxSpeed * Mathf::Clamp01(threshold) * float(i + 1) / float(n);
    }
}

std::vector<engine::AnimationCurve> BuildTorqueCurves(float maxSpeed, const std::vector<float>& maxSpeedForGear) {
    const int n = int(maxSpeedForGear.size());
    std::vector<engine::AnimationCurve> curves(std::size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        engine::AnimationCurve& c = curves[std::size_t(i)];
        c.AddKey(engine::Keyframe(0.0f, 1.0f));
        if (i == 0) {
            const float top = maxSpeedForGear[0];
            c.MoveKey(0, engine::Keyframe(0.0f, 2.0f));
            c.AddKey(top / 5.0f, 2.5f);
            c.AddKey(top, 0.0f);
        } else {
            // For gear 1 of 4 at maxSpeed 200, a is 0.5 and b is 0.25, which gives the keys (0,
            // 0.525), (25, 0.875), (100, 0.15) and (200, -3). The negative end makes an
            // overspeeding gear hold the car back.
            const float a = float(i + 1) / float(n), b = float(i) / float(n);
            c.MoveKey(0, engine::Keyframe(0.0f, Mathf::Lerp(1.0f, 0.05f, a)));
            c.AddKey(maxSpeed * 0.5f * b, Mathf::Lerp(1.0f, 0.5f, b));
            c.AddKey(maxSpeed * a, 0.15f);
            c.AddKey(2.0f * maxSpeed * a, -3.0f);
        }
    }
    return curves;
}

// ---- engine speed --------------------------------------------------------------------------------------------

EngineOutputs EngineSpeed(const EngineInputs& in) {
    const float rpmMax = float(in.rpmMax);
    // Half the sum of the two driven wheels is their mean speed, and direction makes it positive
    // in reverse. A pressed clutch (1) removes the wheels' share and lets the gas set the speed
    // instead.
    float s = Mathf::Clamp01(
        SafeDiv((1.0f - in.clutchInput) * (in.drivenWheelSpeed * float(in.direction) * 0.5f), in.gearTopSpeed));
    float d = Mathf::Clamp01(s + in.gas * in.clutchInput + in.idleInput);
    EngineOutputs out;
    // The target may reach 1.02 * rpmMax, so full demand can cross the rpmMax at which RevLimiter
    // cuts. The step is engineInertia * 100 rpm per call and isn't scaled by deltaTime.
    float raw = Mathf::MoveTowards(in.rawEngineRPM, rpmMax * 1.02f * d, float(in.engineInertia) * 100.0f);
    raw = Mathf::Clamp(raw, 0.0f, rpmMax * 1.1f);
    out.rawEngineRPM = raw * in.fuelInput;
    // The shown rpm follows faster at high revs: with deltaTime 0.02 it closes 0.1 of the gap per
    // call near 0 rpm and all of it at rpmMax.
    float follow = Mathf::Lerp(in.deltaTime * 5.0f, in.deltaTime * 50.0f, SafeDiv(out.rawEngineRPM, rpmMax));
    out.engineRPM = Mathf::Lerp(in.engineRPM, out.rawEngineRPM, follow);
    return out;
}

// The gap between the two limits stops the gas from flickering: with rpmMax 7000 and lowFactor
// 0.95 the cut starts at 7000 and lasts until the rpm is below 6650.
bool RevLimiter(bool cutGas, bool useRevLimiter, float engineRPM, float rpmMax, float lowFactor) {
    if (useRevLimiter && engineRPM >= rpmMax) return true;
    if (engineRPM < lowFactor * rpmMax) return false;
    return cutGas;
}

// ---- wheel commands ----------------------------------------------------------------------------------------

float TractionControl(float torque, float rpm, float forwardSlip, float strength, float engineTorque, bool& tcsAct) {
    if (std::fabs(rpm) < 100.0f) {
        tcsAct = false;
        return torque;
    }
    // A slip of 0.5 on a torque of 400 with strength 1 takes away 200. Between 0 and 0.25 the
    // clamp further down yields 0 for a positive torque, which stays as it is.
    if (forwardSlip > 0.25f) {
        tcsAct = true;
        return torque - Mathf::Clamp(forwardSlip * torque * strength, 0.0f, engineTorque);
    }
    tcsAct = false;
    return torque + Mathf::Clamp(forwardSlip * torque * strength, -engineTorque, 0.0f);
}

float BrakeWithAbs(float b, float forwardSlip, float speed, float handbrake, bool absOn, float threshold,
                   bool& absAct) {
    // absAct is only ever set here, so the caller has to clear it for the brake torque b to come
    // through again.
    if (absOn && handbrake <= 0.1f && !absAct) {
        if (std::fabs(forwardSlip) * Mathf::Clamp01(b) >= threshold && speed > 30.0f) absAct = true;
    }
    return absAct ? 50.0f : b;
}

float FrontSteerAngle(float steer, float driftAngle, bool counterSteer, int gear, float curMaxSteerAngle) {
    float a = (counterSteer && gear != 0) ? steer + driftAngle : steer;
    return Mathf::Clamp(curMaxSteerAngle * a, -curMaxSteerAngle, curMaxSteerAngle);
}

float SteerLimit(float steerAngle, float highSpeedAngle, float atSpeed, float speed) {
    return Mathf::Lerp(steerAngle, highSpeedAngle, SafeDiv(speed, atSpeed));
}

float WheelRoadSpeed(float rpm, float radius, float divisor, float scaleY) { return rpm * radius / divisor * scaleY; }

float WobbleFactor(float health, float maxHealth) {
    float r = SafeDiv(health, maxHealth);
    // The factor jumps rather than fades in: at 71 % health it is 0, at 69 % it is 0.31.
    return r > 0.7f ? 0.0f : 1.0f - r;
}

// ---- aids ------------------------------------------------------------------------------------------------

std::array<float, 4> AntiRollForces(const std::array<float, 4>& t, float front, float rear, float vertical) {
    // Each difference enters once with plus and once with minus, so the four forces add up to 0
    // and only shift load between wheels. With front 5000, travels of 0.6 left and 0.4 right give
    // -1000 and +1000.
    const float hf = (t[0] - t[1]) * front;
    const float hr = (t[2] - t[3]) * rear;
    const float vl = (t[0] - t[2]) * vertical;
    const float vr = (t[1] - t[3]) * vertical;
    return {-hf - vl, hf - vr, -hr + vl, hr + vr};
}

float SuspensionTravel(float contactLocalY, float radius, float suspensionDistance) {
    // A contact at -0.45 with radius 0.35 and suspension distance 0.2 gives 0.5, half extended.
    return SafeDiv(-contactLocalY - radius, suspensionDistance);
}

float DownForceMagnitude(float downForce, float speedSquared) {
    return Mathf::Lerp(0.0f, downForce, speedSquared / 100.0f);
}

float DriftAngle(float s, float speed, float minSpeed) {
    return (speed > minSpeed && std::fabs(s) > 0.25f) ? s * 0.75f : 0.0f;
}

BoostState BoostStep(BoostState s, float boostInput, float gasInput, float now, float deltaTime, float rechargeDt,
                     float boostMax, float usageRate, float rechargeRate, float cooldown) {
    if (boostInput > 1.5f && gasInput >= 0.8f && s.boostCur > 0.0f) {
        s.boostCur -= usageRate * deltaTime;
        s.boostLastUse = now;
    } else if (now - s.boostLastUse > cooldown) {
        // Between the last use and the end of the cool-down neither branch runs and the charge
        // stands still.
        s.boostCur += rechargeRate * rechargeDt;
    }
    s.boostCur = Mathf::Clamp(s.boostCur, 0.0f, boostMax);
    return s;
}

LeanState LeanStep(LeanState s, float lz, float w, float rollH, float rollV, float dt, float stepLength) {
    // The product with the absolute value squares the speed but keeps its sign, so braking and
    // accelerating lean the body in opposite directions.
    const float a = lz * std::fabs(lz) * 0.2f;
    s.velChangeForward = Mathf::MoveTowards(s.velChangeForward, s.oldVelForward - a, 8.0f * dt);
    s.oldVelForward = a;
    if (std::fabs(s.velChangeForward) < 0.05f) s.velChangeForward = 0.0f;
    if (std::fabs(s.velChangeForward) > 1.0f) s.velChangeForward = Mathf::Clamp(s.velChangeForward, -1.0f, 1.0f);
    // The factor 0.7 is applied after the clamp and goes into the stored state, so the lean
    // shrinks at every step and never exceeds 0.7 * rollV.
    s.verticalLeanC =
        Mathf::Clamp(Mathf::Lerp(s.verticalLeanC, s.velChangeForward * rollV, 8.0f * dt), -rollV, rollV) * 0.7f;
    const float b = w * std::fabs(w) * 0.5f;
    const float sign = lz < 0.0f ? -1.0f : 1.0f;
    s.horizontalLeanC =
        Mathf::Clamp(Mathf::MoveTowards(s.horizontalLeanC, b * sign * rollH, stepLength * 15.0f), -rollH, rollH) *
        0.7f;
    return s;
}

bool OnSideOrRoof(float rollZ) { return rollZ > 60.0f && rollZ < 300.0f; }

DriftCurveValues DriftCurves(float lvx, float fs, bool frontWheel, float maxForward, float minForward,
                             float maxSideways, float minSideways) {
    const float s = lvx * lvx / 10.0f + std::fabs(fs * fs) * 0.5f;
    // Front wheels may lose forward grip down to 0.1, while the floor of 1 keeps the rear ones
    // from losing it. With s = 0.4 the first value is 0.6 in front but 1 at the rear, before the
    // upper limits.
    const float m = frontWheel ? 0.1f : 1.0f;
    return {Mathf::Clamp(1.0f - s, m, maxForward), Mathf::Clamp(0.75f - s / 2.0f, m, minForward),
            Mathf::Clamp(1.0f - s, 0.5f, maxSideways), Mathf::Clamp(0.75f - s / 2.0f, 0.5f, minSideways)};
}

GearSelection SelectGear(int gear) { return gear == -1 ? GearSelection{0, -1} : GearSelection{gear, 1}; }

}  // namespace car_dynamics
