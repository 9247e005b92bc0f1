#pragma once
// The device events every input back-end produces. The input system folds the events queued since the last
// frame into the frame state at the loop's input poll, in order; the SDL back-end translates SDL's events into
// these, the scripted back-end emits them from its script, so both go through the same state and mapping code.
#include <string>
#include <vector>

#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

struct InputEvent {
    enum class Type {
        KeyDown, KeyUp,                  // key
        MouseDown, MouseUp,              // button (0 left, 1 right, 2 middle)
        MouseMove,                       // position (screen pixels, origin bottom-left)
        MouseWheel,                      // position holds the scroll amount (x right, y up)
        PadAdded, PadRemoved,            // pad (an id that stays the pad's while it is connected), text = name
        PadAxis,                         // pad, axis, value (sticks -1..1 with y up, triggers 0..1)
        PadButtonDown, PadButtonUp,      // pad, padButton
        TouchDown, TouchMove, TouchUp, TouchCancel,  // finger, position
        Text,                            // text typed (UTF-8)
        SetAcceleration,                 // acceleration replaces the emulated accelerometer
        ClearAcceleration,               // back to the emulation
        FocusLost,                       // the window lost the keyboard: every key and mouse button is released
    };

    Type type = Type::KeyDown;
    KeyCode key = KeyCode::None;
    int button = 0;
    int pad = 0;
    GamepadAxis axis = GamepadAxis::LeftX;
    GamepadButton padButton = GamepadButton::A;
    int finger = 0;
    float value = 0.0f;
    Vector2 position;
    Vector3 acceleration;
    std::string text;

    static InputEvent Key(KeyCode k, bool down) {
        InputEvent e; e.type = down ? Type::KeyDown : Type::KeyUp; e.key = k; return e;
    }
    static InputEvent Mouse(int b, bool down) {
        InputEvent e; e.type = down ? Type::MouseDown : Type::MouseUp; e.button = b; return e;
    }
    static InputEvent MouseMoveTo(Vector2 p) { InputEvent e; e.type = Type::MouseMove; e.position = p; return e; }
    static InputEvent Wheel(Vector2 d) { InputEvent e; e.type = Type::MouseWheel; e.position = d; return e; }
    static InputEvent PadConnected(int id, std::string name) {
        InputEvent e; e.type = Type::PadAdded; e.pad = id; e.text = std::move(name); return e;
    }
    static InputEvent PadDisconnected(int id) { InputEvent e; e.type = Type::PadRemoved; e.pad = id; return e; }
    static InputEvent PadAxisValue(int id, GamepadAxis a, float v) {
        InputEvent e; e.type = Type::PadAxis; e.pad = id; e.axis = a; e.value = v; return e;
    }
    static InputEvent PadButtonEvent(int id, GamepadButton b, bool down) {
        InputEvent e; e.type = down ? Type::PadButtonDown : Type::PadButtonUp; e.pad = id; e.padButton = b;
        return e;
    }
    static InputEvent Touch(Type t, int fingerId, Vector2 p) {
        InputEvent e; e.type = t; e.finger = fingerId; e.position = p; return e;
    }
    static InputEvent TextTyped(std::string s) { InputEvent e; e.type = Type::Text; e.text = std::move(s); return e; }
    static InputEvent Acceleration(Vector3 a) {
        InputEvent e; e.type = Type::SetAcceleration; e.acceleration = a; return e;
    }
    static InputEvent Of(Type t) { InputEvent e; e.type = t; return e; }
};

using InputEventQueue = std::vector<InputEvent>;

// A source of device events. Poll is called once a frame, at the loop's input poll, and appends the events
// that arrived since the previous call.
class InputSource {
public:
    virtual ~InputSource();  // detaches the back-end from Input when it is the current one
    virtual void Poll(InputEventQueue& out) = 0;
};

}  // namespace engine
