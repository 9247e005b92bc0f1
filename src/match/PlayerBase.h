#pragma once
// The drivers of the cars. A car's controller does not run by itself: its driver calls CustomUpdate every frame
// and CustomFixedUpdate every physics step. PlayerBase is the driver record and base (also the driver of physics
// traffic); PlayerLocal is the local human driver, turning on-screen controls, keyboard and pad into the
// controller's inputs (each later source fills only the inputs still neutral: touch over keyboard over pad).
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector4.h"

class Kyvo_CarControllerV3;
class MobileControls;
class CompetitorBase;

class PlayerBase : public engine::Behaviour {
public:
    engine::Vector4 input;   // online drivers' input vector (x gas, y brake, z steer, w boost)
    std::string playerName;
    int aiID = 0;            // catalogue id of the AI racer driving the car
    engine::Ref<Kyvo_CarControllerV3> car;
    float inputSteer = 0.0f;      // -1..1, negative = left
    float inputGas = 0.0f;
    float inputBrake = 0.0f;      // 0..1
    float inputHandbrake = 0.0f;  // 0 or 1
    float inputBoost = 1.0f;      // 1 = no boost, 2.5 = boosting
    bool hasNitro = false;

    void OnCreate() override;       // car = the controller on the same object
    void OnUpdate() override;       // the controller's frame step (with audio)
    void OnFixedUpdate() override;  // the controller's physics step
};

class PlayerLocal : public PlayerBase {
public:
    engine::Ref<MobileControls> mobile;
    engine::Ref<CompetitorBase> c;

    void OnStart() override;
    void OnUpdate() override;
    void MobileInput();
    void InputKeyboard();
    void InputController();
};
