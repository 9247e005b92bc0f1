#pragma once
// LerpSuspensionHeight: eases the suspension distance of a car's four physics wheels towards a target at one
// metre a second (the rear-right wheel's distance is the current value), and removes itself when it gets there.
// SetTarget without easing sets the four wheels at once and removes the component.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class Kyvo_CarControllerV3;

class LerpSuspensionHeight : public engine::Behaviour {
public:
    engine::Ref<Kyvo_CarControllerV3> car;
    float target = 0.0f;  // metres

    void SetTarget(float f, bool lerp);
    void OnStart() override;
    void OnUpdate() override;

private:
    void SetAll(float distance);
    bool done_ = false;
};
