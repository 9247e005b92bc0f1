#pragma once
// The formulas of the car's drivetrain, wheels and driving aids as free functions over plain values, so that
// they can be checked without the physics. The controller (Kyvo_CarControllerV3), its wheels
// (Kyvo_WheelCollider) and the simple controller call them.
//
// Units as in the controller: km/h, rpm, degrees, N m, seconds. Math helpers follow the game's rules:
// lerp clamps t to 0..1; Mathf::Clamp(v, lo, hi) is lo when v < lo, else hi when v > hi, else v (also for
// lo > hi). A division by a zero asset value (top speed, rpm range, shift speed) counts as 0.
#include <array>
#include <vector>

#include "platform/math/AnimationCurve.h"

namespace car_dynamics {

// a / b, or 0 when b is 0 or the result is not finite (an asset value of 0 must not make NaN).
float SafeDiv(float a, float b);

// ---- effective inputs --------------------------------------------------------------------------------------
struct PedalState {
    float gasInput = 0.0f, brakeInput = 0.0f, boostInput = 1.0f;
    float fuelInput = 0.0f;
    bool changingGear = false, cutGas = false, semiAutomaticGear = false, useNOS = false;
    int direction = 1;
    float boostCur = 0.0f;
};
float EffectiveGas(const PedalState& p);
float EffectiveBrake(const PedalState& p);
float EffectiveBoost(const PedalState& p);

// ---- gear tables and torque curves ---------------------------------------------------------------------------
// maxSpeedForGear[i] = maxSpeed * 1.1 * (i + 1) / N. With autoTargets: targetSpeedForGear[i] =
// maxSpeed * clamp01(threshold) * (i + 1) / N for i < N - 1. The target table always has at least one entry
// (a one-gear car reads entry 0 in its clutch), filled by the same formula.
void BuildGearTables(float maxSpeed, int gears, float threshold, bool autoTargets, std::vector<float>& maxSpeedForGear,
                     std::vector<float>& targetSpeedForGear);
// One curve per gear over the wheel speed (km/h). Gear 0: (0, 2) flat, (max0 / 5, 2.5), (max0, 0). Gear i >= 1,
// a = (i + 1) / N, b = i / N: (0, lerp(1, 0.05, a)) flat, (V 0.5 b, lerp(1, 0.5, b)), (V a, 0.15), (2 V a, -3).
std::vector<engine::AnimationCurve> BuildTorqueCurves(float maxSpeed, const std::vector<float>& maxSpeedForGear);
// The end of a gear change: gear -1 is reverse (gear 0 driving backwards), any other gear drives forwards.
struct GearSelection {
    int gear = 0;
    int direction = 1;
};
GearSelection SelectGear(int gear);

// ---- engine speed --------------------------------------------------------------------------------------------
struct EngineInputs {
    float rawEngineRPM = 0.0f, engineRPM = 0.0f;
    float clutchInput = 0.0f, gas = 0.0f, idleInput = 0.0f, fuelInput = 0.0f;
    float drivenWheelSpeed = 0.0f;  // sum of the driven pair's wheel speeds (km/h)
    int direction = 1;
    float gearTopSpeed = 0.0f;      // maxSpeedForGear[currentGear]
    int rpmMax = 0, engineInertia = 0;
    float deltaTime = 0.02f;
};
struct EngineOutputs {
    float rawEngineRPM = 0.0f, engineRPM = 0.0f;
};
EngineOutputs EngineSpeed(const EngineInputs& in);

// ---- rev limiter ---------------------------------------------------------------------------------------------
// Cut at rpm >= rpmMax, release below lowFactor * rpmMax, keep in between.
bool RevLimiter(bool cutGas, bool useRevLimiter, float engineRPM, float rpmMax, float lowFactor);

// ---- wheel commands ----------------------------------------------------------------------------------------
// Traction control on torque: at |rpm| < 100 nothing (tcsAct false); else with forward slip fs: fs > 0.25 cuts
// by clamp(fs torque strength, 0, engineTorque) (tcsAct true), otherwise adds clamp(fs torque strength,
// -engineTorque, 0) (tcsAct false).
float TractionControl(float torque, float rpm, float forwardSlip, float strength, float engineTorque, bool& tcsAct);
// The brake torque b through ABS: when ABS is on, the handbrake is at most 0.1 and ABS has not yet acted this
// frame, it starts acting when |fs| * clamp01(b) >= threshold above 30 km/h. While it acts the wheel brakes with
// 50 N m.
float BrakeWithAbs(float b, float forwardSlip, float speed, float handbrake, bool absOn, float threshold,
                   bool& absAct);
// The front wheels' steering angle: clamp(curMax * a, -curMax, curMax), a = steer + driftAngle with counter-
// steering in a gear above 0, else steer.
float FrontSteerAngle(float steer, float driftAngle, bool counterSteer, int gear, float curMaxSteerAngle);
// The steering limit at speed: lerp(steerAngle, highSpeedAngle, speed / atSpeed).
float SteerLimit(float steerAngle, float highSpeedAngle, float atSpeed, float speed);
// The wheel's road speed: rpm * radius / divisor * scaleY.
float WheelRoadSpeed(float rpm, float radius, float divisor, float scaleY);
// Wobble factor from health: 0 above 70 %, else 1 - health / max.
float WobbleFactor(float health, float maxHealth);

// ---- aids ------------------------------------------------------------------------------------------------
// Suspension travel t of each wheel (0 compressed .. 1 extended; 1 when missing or in the air) to the anti-roll
// pushes along the car's up axis, in the order FL, FR, RL, RR.
std::array<float, 4> AntiRollForces(const std::array<float, 4>& travel, float front, float rear, float vertical);
// Travel of a grounded wheel from the contact height in the wheel's frame.
float SuspensionTravel(float contactLocalY, float radius, float suspensionDistance);
// Down force magnitude: lerp(0, downForce, |v|^2 / 100).
float DownForceMagnitude(float downForce, float speedSquared);
// Drift values from the rear-right sideways slip: drifting when |s| > 0.25; angle 0.75 s above minSpeed.
float DriftAngle(float rearRightSideways, float speed, float minSpeed);

struct BoostState {
    float boostCur = 0.0f, boostLastUse = 0.0f;
};
// One boost step (only call it while NOS may run): use while boostInput > 1.5, gas >= 0.8 and charge is left;
// else recharge by rechargeRate * rechargeDt after the cool-down. Clamped to 0..boostMax.
BoostState BoostStep(BoostState s, float boostInput, float gasInput, float now, float deltaTime, float rechargeDt,
                     float boostMax, float usageRate, float rechargeRate, float cooldown);

// The lean of the body (degrees) and the forward-velocity memory, one physics step.
struct LeanState {
    float horizontalLeanC = 0.0f, verticalLeanC = 0.0f, oldVelForward = 0.0f, velChangeForward = 0.0f;
};
LeanState LeanStep(LeanState s, float forwardVelocity, float yawRate, float bodyRollHorizontal,
                   float bodyRollVertical, float deltaTime, float stepLength);

// A car on its side or roof: the roll angle (0..360) lies strictly between 60 and 300 degrees.
bool OnSideOrRoof(float rollZ);

// The drift curves of one wheel: s = lvx^2 / 10 + |fs fs| * 0.5.
struct DriftCurveValues {
    float forwardExtremum, forwardAsymptote, sidewaysExtremum, sidewaysAsymptote;
};
DriftCurveValues DriftCurves(float localVelX, float forwardSlip, bool frontWheel, float maxForward,
                             float minForward, float maxSideways, float minSideways);

}  // namespace car_dynamics
