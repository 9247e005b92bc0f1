#pragma once
// The HUD's touch pads. UITouchControls shows the pads (the control set of the "Steering" setting, chosen by
// MobileControls) only once a finger has touched the screen in this run, and the keyboard and pad hints until
// then; the mouse's own touch does not count. UITouchRect writes its widget's screen rectangle into the touch
// button or steering wheel on the same object, so the layout decides where a pad reacts.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Rect.h"

class UITouchControls : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> pads;      // shown after a touch
    engine::Ref<engine::GameObject> keyHints;  // shown until then

    // Whether a finger (not the mouse) has touched the screen since the game started.
    static bool TouchSeen();
    // Tests: back to "no touch seen".
    static void ResetTouchSeen();

    void OnStart() override;
    void OnUpdate() override;

private:
    void Apply();
};

class UITouchRect : public engine::Behaviour {
public:
    void OnLateUpdate() override;

private:
    engine::Rect last_{-1, -1, -1, -1};
};
