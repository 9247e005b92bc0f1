#pragma once
// The widget components of the interface as plain data: what a screen shows and how it reacts to a click or
// a drag. The widget kit draws them; game code and tests read and write their fields directly.
//
// Registered types (scene and template documents): "ui.Text", "ui.Image", "ui.Button", "ui.Slider".
#include "platform/engine/Component.h"
#include "platform/engine/HandlerCall.h"
#include "platform/math/Color.h"

#include <string>
#include <vector>

namespace engine::ui {

// A line or block of text.
class Text : public Component {
public:
    std::string text;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    float fontSize = 14.0f;
};

// A rectangle filled with a colour or a sprite. fillAmount (0..1) is the filled share of a bar.
class Image : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string sprite;      // resource path of the picture; empty: plain colour
    float fillAmount = 1.0f; // kept in 0..1
    void SetFillAmount(float fill);
};

// A clickable control: a click runs the bound handler calls in order, only while the button is interactable and
// its object active.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<HandlerCall> onClick;
    // A click on the button (input or tests). Returns whether it was taken.
    bool Click();
};

// A value between minValue and maxValue; a change runs the bound calls with the new value.
class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    std::vector<HandlerCall> onValueChanged;
    // Sets the value (clamped, rounded for whole numbers); runs onValueChanged when it changed.
    void SetValue(float v);
    // Sets the value without running the calls (screens showing a stored setting).
    void SetValueWithoutNotify(float v);
};

}  // namespace engine::ui
