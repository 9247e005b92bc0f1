/*
 * Keeps one program-wide flag that the first finger touch sets, and each frame matches the
 * visibility of the pads and the hints to it. Independently, the widget part passes its screen
 * rectangle on to the input components beside it.
 */
#include "ui/UITouchControls.h"

#include "match/MobileControls.h"
#include "match/SteeringWheel.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

namespace {
bool s_touchSeen = false;
}

bool UITouchControls::TouchSeen() { return s_touchSeen; }
void UITouchControls::ResetTouchSeen() { s_touchSeen = false; }

void UITouchControls::OnStart() { Apply(); }

void UITouchControls::OnUpdate() {
    // Once the flag is set the touch list is not scanned again.
    if (!s_touchSeen)
        for (const engine::Touch& t : engine::Input::touches())
            if (t.fingerId != engine::Input::kMouseFingerId) s_touchSeen = true;
    Apply();
}

void UITouchControls::Apply() {
    if (engine::GameObject* p = pads.get(); p && p->activeSelf() != s_touchSeen) p->SetActive(s_touchSeen);
    if (engine::GameObject* k = keyHints.get(); k && k->activeSelf() == s_touchSeen) k->SetActive(!s_touchSeen);
}

void UITouchRect::OnLateUpdate() {
    auto* rt = GetComponent<engine::ui::RectTransform>();
    if (!rt) return;
    const engine::Rect r = rt->WorldRect();
    // last_ starts with a size of -1, so a rectangle of ordinary size is passed on at the first
    // late update.
    if (r.x == last_.x && r.y == last_.y && r.width == last_.width && r.height == last_.height) return;
    last_ = r;
    if (auto* b = GetComponent<TouchButton>()) b->screenRect = r;
    if (auto* w = GetComponent<SteeringWheel>()) {
        w->screenRect = r;
        w->Test();
    }
}

WRK_TYPE(UITouchControls) { t.Field("pads", &UITouchControls::pads).Field("keyHints", &UITouchControls::keyHints); }
WRK_TYPE(UITouchRect) {}
