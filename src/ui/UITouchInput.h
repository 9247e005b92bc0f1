#pragma once
// UITouchInput: reads swipes and pinches inside a screen rectangle (photo-mode camera). After every frame's
// updates `input` holds (x swipe, y swipe, pinch), each already multiplied by the real frame time.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/input/Input.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/ui/RectTransform.h"

class UITouchInput : public engine::Behaviour {
public:
    engine::Ref<engine::ui::RectTransform> rectInput;
    std::vector<engine::Ref<engine::ui::RectTransform>> rectsInputBlock;
    float minSwipeDistX = 2.0f, minSwipeDistY = 2.0f, minPinchDist = 2.0f;  // pixels
    engine::Vector2 lastPosition;
    float lastDistance = 0.0f;
    bool resetS = true, resetZ = true;
    int oldCount = 0;
    engine::Vector3 input;

    engine::Vector3 GetTouchInput();
    // Inside rectInput and inside none of the blockers that are active in the hierarchy.
    bool IsValidTouch(const engine::Touch& touch) const;

    void OnLateUpdate() override { input = GetTouchInput(); }
};
