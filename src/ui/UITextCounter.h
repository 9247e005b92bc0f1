#pragma once
// UITextCounter: a number on screen that counts towards a target (money, scores) with a short scale pulse.
// It runs on real time, so it keeps counting while a match is paused.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Widgets.h"

class UITextCounter : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txt;  // found on its own object on first use when not set
    float countSpeed = 0.0f;            // units per second, chosen by SetTarget
    float val = -1.0f;
    int valTarget = 0;
    engine::AnimationCurve sizeCurve;   // pulse shape over sizeCurveTime, clamped to 0..1
    float sizeCurveTime = 0.0f;
    engine::Vector3 sizeChange{1.0f, 1.0f, 1.0f};  // the scale at the top of the pulse
    engine::Vector3 sizeDefault{1.0f, 1.0f, 1.0f}; // the object's scale when first seen
    float sizeRevertSpeed = 1.0f;
    float countTimeMin = 0.5f;          // seconds: the bounds of the counting time
    float countTimeMax = 2.0f;
    std::string txtPre;

    // Counts from the current value to target. The speed is bounded by the count times; the pulse restarts on
    // every call (changeSize has no effect).
    void SetTarget(int target, float speed, bool changeSize);
    // Counts from startFrom; when startFrom equals target the number is written at once (without txtPre).
    void SetTarget(int startFrom, int target, float speed, bool changeSize);

    void OnUpdate() override;

private:
    void EnsureInit();
    void ApplySpeed(float speed);
    bool init_ = false;
};
