/*
 * Plays back queued device events by frame number. The named methods each build one InputEvent and
 * hand it to Push, which files it in script_ under its frame; Poll moves out what is due and
 * advances frame_. A release queued for frame() + 3 therefore comes out three polls after a press
 * queued with kNow.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>

#include "platform/input/Input.h"

namespace engine {

using T = InputEvent::Type;

ScriptedInput::ScriptedInput(bool install) {
    if (install) Install();
}

void ScriptedInput::Install() { Input::SetSource(this); }

// kNow is resolved to a number at once, and other negative frames become 0. A frame that has
// already passed is accepted, and its event goes out with the next poll.
void ScriptedInput::Push(InputEvent event, int atFrame) {
    script_.emplace(atFrame == kNow ? frame_ : std::max(atFrame, 0), std::move(event));
}

void ScriptedInput::Poll(InputEventQueue& out) {
    // upper_bound takes in everything up to and including frame_, so late events are delivered
    // too, ahead of those queued for this frame. With frame_ at 5, an event filed under 3 comes
    // before one filed under 5.
    auto end = script_.upper_bound(frame_);
    for (auto it = script_.begin(); it != end; ++it) out.push_back(std::move(it->second));
    script_.erase(script_.begin(), end);
    ++frame_;
}

void ScriptedInput::PressKey(KeyCode k, int f) { Push(InputEvent::Key(k, true), f); }
void ScriptedInput::ReleaseKey(KeyCode k, int f) { Push(InputEvent::Key(k, false), f); }
void ScriptedInput::PressMouse(int b, int f) { Push(InputEvent::Mouse(b, true), f); }
void ScriptedInput::ReleaseMouse(int b, int f) { Push(InputEvent::Mouse(b, false), f); }
void ScriptedInput::MoveMouse(Vector2 p, int f) { Push(InputEvent::MouseMoveTo(p), f); }
void ScriptedInput::Scroll(Vector2 d, int f) { Push(InputEvent::Wheel(d), f); }
void ScriptedInput::TypeText(std::string t, int f) { Push(InputEvent::TextTyped(std::move(t)), f); }

void ScriptedInput::ConnectPad(int pad, std::string name, int f) {
    Push(InputEvent::PadConnected(pad, std::move(name)), f);
}
void ScriptedInput::DisconnectPad(int pad, int f) { Push(InputEvent::PadDisconnected(pad), f); }
void ScriptedInput::SetPadAxis(int pad, GamepadAxis a, float v, int f) {
    Push(InputEvent::PadAxisValue(pad, a, v), f);
}
void ScriptedInput::PressPadButton(int pad, GamepadButton b, int f) {
    Push(InputEvent::PadButtonEvent(pad, b, true), f);
}
void ScriptedInput::ReleasePadButton(int pad, GamepadButton b, int f) {
    Push(InputEvent::PadButtonEvent(pad, b, false), f);
}

void ScriptedInput::BeginTouch(int finger, Vector2 p, int f) { Push(InputEvent::Touch(T::TouchDown, finger, p), f); }
void ScriptedInput::MoveTouch(int finger, Vector2 p, int f) { Push(InputEvent::Touch(T::TouchMove, finger, p), f); }
void ScriptedInput::EndTouch(int finger, Vector2 p, int f) { Push(InputEvent::Touch(T::TouchUp, finger, p), f); }
// A cancelled touch has no position of its own, so the event carries the default one.
void ScriptedInput::CancelTouch(int finger, int f) { Push(InputEvent::Touch(T::TouchCancel, finger, {}), f); }

void ScriptedInput::SetAcceleration(Vector3 a, int f) { Push(InputEvent::Acceleration(a), f); }
void ScriptedInput::ClearAcceleration(int f) { Push(InputEvent::Of(T::ClearAcceleration), f); }
void ScriptedInput::LoseFocus(int f) { Push(InputEvent::Of(T::FocusLost), f); }

}  // namespace engine
