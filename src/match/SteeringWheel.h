#pragma once
// SteeringWheel: the on-screen steering wheel. A touch on its rectangle turns it by the change of the touch's
// angle round the wheel's centre (nothing within 20 px of the centre), up to maximumAngle either way; released,
// it returns to the centre at wheelFreeSpeed. steerInput = -wheelAngle / maximumAngle.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace engine { class Transform; }

class SteeringWheel : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> wheel;  // the rotating graphic
    // The widget's rectangle in screen pixels from the lower left (the layout writes it; its corners stand for
    // the widget's world corners).
    engine::Rect screenRect;
    float maximumAngle = 500.0f;    // degrees either way
    float wheelFreeSpeed = 200.0f;  // degrees per second back to the centre
    float steerInput = 0.0f;
    float wheelAngle = 0.0f;
    bool wheelBeingHeld = false;
    engine::Rect wheelPosition;     // y measured from the top
    engine::Vector2 wheelCenter;    // pixels, y from the top
    float wheelTempAngle = 0.0f;
    engine::Vector2 touchPos;
    int oldWidth = 0;

    void OnStart() override;
    void OnUpdate() override;
    // Recompute the rectangle now and again on the next frame.
    void Test();

private:
    void ComputeRect();
};
