#pragma once
// UISlider: the kit's slider with a set that may stay silent.
#include "platform/ui/Widgets.h"

class UISlider : public engine::ui::Slider {
public:
    // Sets the value through the slider's own set; the change calls run only when sendEvent.
    void SetValue(float val, bool sendEvent) {
        if (sendEvent)
            engine::ui::Slider::SetValue(val);
        else
            SetValueWithoutNotify(val);
    }
    using engine::ui::Slider::SetValue;
};
