/*
 * Turns a behaviour type into a table of fixed values and writes the parts the table marks as set
 * into one car's record. HandlingPreset::For picks the table; ApplyHandlingPreset writes it to the
 * controller fields and then to each wheel. New curves reach a wheel's physics copies at once or
 * later through PushPendingCurves. Whatever a preset doesn't mark keeps its earlier value, so the
 * result can depend on which presets were applied before.
 */
#include "vehicle/HandlingPresets.h"

#include "platform/math/Mathf.h"

namespace {

using BT = GameTypes::BehaviorType;

engine::WheelFrictionCurve Curve(float es, float ev, float as, float av) {
    engine::WheelFrictionCurve c;
    c.extremumSlip = es;
    c.extremumValue = ev;
    c.asymptoteSlip = as;
    c.asymptoteValue = av;
    return c;
}

HandlingPreset Make(bool setsHelper, bool helper, bool clamps, float linMin, float angMin, bool wheels,
                    engine::WheelFrictionCurve fwd, engine::WheelFrictionCurve side, float fpMin, bool push) {
    HandlingPreset p;
    p.setsHelper = setsHelper;
    p.steeringHelper = helper;
    p.clampsStrengths = clamps;
    p.linMin = linMin;
    p.angMin = angMin;
    p.setsWheels = wheels;
    p.forward = fwd;
    p.sideways = side;
    p.forcePointMin = fpMin;
    p.forcePointMax = 1.0f;
    p.pushAtOnce = push;
    return p;
}

// Replaces slips and values; the stiffness stays.
void SetCurve(engine::WheelFrictionCurve& target, const engine::WheelFrictionCurve& preset) {
    target.extremumSlip = preset.extremumSlip;
    target.extremumValue = preset.extremumValue;
    target.asymptoteSlip = preset.asymptoteSlip;
    target.asymptoteValue = preset.asymptoteValue;
}

}  // namespace

const HandlingPreset& HandlingPreset::For(GameTypes::BehaviorType t) {
    // Function-local statics are built once, on the first call, so the returned reference stays
    // valid while the program runs.
    static const HandlingPreset simulator =
        Make(false, false, false, 0, 0, true, Curve(0.2f, 1, 0.8f, 0.75f), Curve(0.25f, 1, 0.5f, 0.75f), 0.1f, true);
    static const HandlingPreset racing =
        Make(true, true, true, 0.25f, 0.25f, true, Curve(0.2f, 1, 0.8f, 0.75f), Curve(0.3f, 1, 0.25f, 0.75f), 0.25f,
             true);
    // Both curves stay at 2 from the peak on, so grip doesn't fall off with more slip.
    static const HandlingPreset semiArcade =
        Make(true, true, true, 0.2f, 0.35f, true, Curve(0.2f, 2, 2, 2), Curve(0.25f, 2, 2, 2), 0.35f, false);
    // Writes steeringHelper as false. Simulator doesn't write it, so going from Drift to Simulator
    // leaves the helper off.
    static const HandlingPreset drift =
        Make(true, false, false, 0, 0, true, Curve(0.25f, 1, 0.8f, 0.5f), Curve(0.4f, 1, 0.5f, 0.75f), 0.1f, true);
    static const HandlingPreset none{};  // Fun, Custom: only the recorded type changes
    switch (t) {
        case BT::Simulator: return simulator;
        case BT::Racing: return racing;
        case BT::SemiArcade: return semiArcade;
        case BT::Drift: return drift;
        default: return none;
    }
}

void WheelHandling::PushPendingCurves() {
    if (!curvesPending) return;
    physicsForward = forwardFrictionCurve;
    physicsSideways = sidewaysFrictionCurve;
    curvesPending = false;
}

void ApplyHandlingPreset(CarHandling& car, GameTypes::BehaviorType t) {
    car.behaviour = t;
    const HandlingPreset& p = HandlingPreset::For(t);
    if (p.setsHelper) car.steeringHelper = p.steeringHelper;
    if (p.clampsStrengths) {
        // Raises weak strengths and keeps stronger ones: with Racing, 0.1 becomes 0.25 and 0.6
        // stays.
        car.steerHelperLinearVelStrength = engine::Mathf::Clamp(car.steerHelperLinearVelStrength, p.linMin, 1.0f);
        car.steerHelperAngularVelStrength = engine::Mathf::Clamp(car.steerHelperAngularVelStrength, p.angMin, 1.0f);
    }
    if (!p.setsWheels) return;
    for (WheelHandling& w : car.allWheelColliders) {
        // Read back from the physics wheel, replace slips and values, clamp the force point, push.
        w.forwardFrictionCurve = w.physicsForward;
        w.sidewaysFrictionCurve = w.physicsSideways;
        SetCurve(w.forwardFrictionCurve, p.forward);
        SetCurve(w.sidewaysFrictionCurve, p.sideways);
        w.forceAppPointDistance = engine::Mathf::Clamp(w.forceAppPointDistance, p.forcePointMin, p.forcePointMax);
        // With SemiArcade the physics copies stay as they are until PushPendingCurves. Another
        // preset applied before that reads the old physics curves back and replaces the waiting
        // ones.
        if (p.pushAtOnce) {
            w.physicsForward = w.forwardFrictionCurve;
            w.physicsSideways = w.sidewaysFrictionCurve;
            w.curvesPending = false;
        } else {
            w.curvesPending = true;
        }
    }
}
