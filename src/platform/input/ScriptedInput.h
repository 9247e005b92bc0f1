#pragma once
// The scripted input back-end for tests and the headless driver: device events are queued for a given frame
// (or the next one) and go through the same state and mapping code as the SDL back-end's. With nothing
// scripted it is the null back-end.
//
// Frames count this back-end's polls: the first Input::Update after construction is frame 0. kNow queues for
// the next poll, whatever its number.
//
//   ScriptedInput script;            // installs itself as Input's back-end
//   script.PressKey(KeyCode::W);     // down in the next frame
//   script.ReleaseKey(KeyCode::W, script.frame() + 3);
#include <map>
#include <string>

#include "platform/input/InputEvent.h"

namespace engine {

class ScriptedInput final : public InputSource {
public:
    static constexpr int kNow = -1;

    // install = true makes it Input's back-end at once (it detaches itself when destroyed).
    explicit ScriptedInput(bool install = true);
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    void Install();
    int frame() const { return frame_; }  // the number the next poll gets
    bool idle() const { return script_.empty(); }

    void PressKey(KeyCode key, int atFrame = kNow);
    void ReleaseKey(KeyCode key, int atFrame = kNow);
    void PressMouse(int button, int atFrame = kNow);
    void ReleaseMouse(int button, int atFrame = kNow);
    void MoveMouse(Vector2 position, int atFrame = kNow);
    void Scroll(Vector2 delta, int atFrame = kNow);
    void TypeText(std::string text, int atFrame = kNow);

    void ConnectPad(int pad = 0, std::string name = "Scripted pad", int atFrame = kNow);
    void DisconnectPad(int pad = 0, int atFrame = kNow);
    void SetPadAxis(int pad, GamepadAxis axis, float value, int atFrame = kNow);
    void PressPadButton(int pad, GamepadButton button, int atFrame = kNow);
    void ReleasePadButton(int pad, GamepadButton button, int atFrame = kNow);

    void BeginTouch(int finger, Vector2 position, int atFrame = kNow);
    void MoveTouch(int finger, Vector2 position, int atFrame = kNow);
    void EndTouch(int finger, Vector2 position, int atFrame = kNow);
    void CancelTouch(int finger, int atFrame = kNow);

    void SetAcceleration(Vector3 acceleration, int atFrame = kNow);  // replaces the emulation
    void ClearAcceleration(int atFrame = kNow);                      // back to the emulation
    void LoseFocus(int atFrame = kNow);

    void Push(InputEvent event, int atFrame = kNow);

    void Poll(InputEventQueue& out) override;

private:
    int frame_ = 0;
    std::multimap<int, InputEvent> script_;  // equal frames keep the order they were queued in
};

}  // namespace engine
