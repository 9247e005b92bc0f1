#pragma once
// Handling presets (GameTypes::BehaviorType) applied to one car.
//
// The preset writes the vehicle controller's steering-helper fields and each wheel's friction curves and force
// point. Until the controller and its wheels exist, those values live in the plain records below; the
// controller keeps one CarHandling and copies it to and from itself and its wheels (docs/catalogues.md).
#include "core/GameTypes.h"
#include "platform/physics/WheelFrictionCurve.h"

#include <vector>


struct WheelHandling {
    // The game wheel's own copies of its curves.
    engine::WheelFrictionCurve forwardFrictionCurve;
    engine::WheelFrictionCurve sidewaysFrictionCurve;
    // What the physics wheel currently has.
    engine::WheelFrictionCurve physicsForward;
    engine::WheelFrictionCurve physicsSideways;
    float forceAppPointDistance = 0.0f;
    // The copies differ from the physics wheel and reach it at the wheel's next ground refresh.
    bool curvesPending = false;

    // The wheel's ground refresh: pushes pending copies to the physics wheel.
    void PushPendingCurves();
};

struct CarHandling {
    GameTypes::BehaviorType behaviour = GameTypes::BehaviorType::Simulator;
    bool steeringHelper = true;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    std::vector<WheelHandling> allWheelColliders;
};

struct HandlingPreset {
    bool setsHelper = false;  // steeringHelper is written
    bool steeringHelper = false;
    bool clampsStrengths = false;
    float linMin = 0.0f, angMin = 0.0f;  // lower clamp bounds (upper bound 1)
    bool setsWheels = false;
    engine::WheelFrictionCurve forward, sideways;  // stiffness unused
    float forcePointMin = 0.0f, forcePointMax = 1.0f;
    bool pushAtOnce = false;

    static const HandlingPreset& For(GameTypes::BehaviorType t);
};

// car.behaviour = t, then the preset's controller and wheel values.
void ApplyHandlingPreset(CarHandling& car, GameTypes::BehaviorType t);
