#pragma once
// UIButtonIsPressed: whether a button is held. UIButtonAxisInput: two held buttons as an axis of -1, 0 or 1
// (photo-mode camera).
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Widgets.h"

class UIButtonIsPressed : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Button> button;  // taken from its own object at creation
    bool pressed = false;

    void OnCreate() override;
};

class UIButtonAxisInput : public engine::Behaviour {
public:
    engine::Ref<UIButtonIsPressed> btnNegative, btnPositive;
    float input = 0.0f;

    void SetEnabled(bool enabled);  // shows or hides the object
    void OnUpdate() override;
};
