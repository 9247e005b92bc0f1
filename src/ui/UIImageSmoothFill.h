#pragma once
// UIImageSmoothFill: a bar whose fill eases towards a target (stat bars). Runs on game time.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Widgets.h"

class UIImageSmoothFill : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> img;
    float changeSpeed = 5.0f;
    float target = 0.0f;  // 0..1

    void SetTarget(float t);  // clamped to 0..1
    float GetTarget() const { return target; }

    void OnUpdate() override;
};
