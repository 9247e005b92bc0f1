#include "platform/ui/Widgets.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

namespace engine::ui {

void Image::SetFillAmount(float fill) { fillAmount = Mathf::Clamp01(fill); }

bool Button::Click() {
    if (!interactable || !gameObject() || !gameObject()->activeInHierarchy() || destroyed()) return false;
    auto calls = onClick;  // a handler may rebind the button
    InvokeAll(calls);
    return true;
}

namespace {
float Normalise(const Slider& s, float v) {
    float lo = s.minValue < s.maxValue ? s.minValue : s.maxValue;
    float hi = s.minValue < s.maxValue ? s.maxValue : s.minValue;
    v = Mathf::Clamp(v, lo, hi);
    if (s.wholeNumbers) v = Mathf::Round(v);
    return v;
}
}  // namespace

void Slider::SetValue(float v) {
    v = Normalise(*this, v);
    if (v == value) return;
    value = v;
    auto calls = onValueChanged;
    InvokeAll(calls, HandlerArg{value});
}

void Slider::SetValueWithoutNotify(float v) { value = Normalise(*this, v); }

}  // namespace engine::ui

WRK_TYPE_NAMED(engine::ui::Text, "ui.Text") {
    t.Field("text", &engine::ui::Text::text)
        .Field("color", &engine::ui::Text::color)
        .Field("fontSize", &engine::ui::Text::fontSize);
}
WRK_TYPE_NAMED(engine::ui::Image, "ui.Image") {
    t.Field("color", &engine::ui::Image::color)
        .Field("sprite", &engine::ui::Image::sprite)
        .Field("fillAmount", &engine::ui::Image::fillAmount);
}
WRK_TYPE_NAMED(engine::ui::Button, "ui.Button") {
    t.Field("interactable", &engine::ui::Button::interactable).Field("onClick", &engine::ui::Button::onClick);
}
WRK_TYPE_NAMED(engine::ui::Slider, "ui.Slider") {
    t.Field("minValue", &engine::ui::Slider::minValue)
        .Field("maxValue", &engine::ui::Slider::maxValue)
        .Field("value", &engine::ui::Slider::value)
        .Field("wholeNumbers", &engine::ui::Slider::wholeNumbers)
        .Field("interactable", &engine::ui::Slider::interactable)
        .Field("onValueChanged", &engine::ui::Slider::onValueChanged);
}
