#pragma once
// The SDL input back-end: keyboard, mouse, text, window focus and game controllers (SDL's controller API, with
// hot plug). The window's event pump hands every SDL event to HandleEvent, which translates what concerns input
// and queues it; Input::Update takes the queue at the loop's input poll, so the state changes once a frame.
//
// Wiring with the game window (whose PumpEvents drains SDL's queue and calls its listener per event):
//   SdlInput input;
//   window.SetEventListener([&](const SDL_Event& e) { input.HandleEvent(e); });
//   input.SetPump([&] { window.PumpEvents(); });             // this frame's events, before the state is computed
//   input.SetScreenSize([] { return Vector2(Screen::width(), Screen::height()); });
//
// Mouse positions are converted from window points to screen pixels (the size the game draws at) with a
// bottom-left origin. Stick axes are scaled to -1..1 with y up, triggers to 0..1.
#include <SDL.h>

#include <functional>
#include <map>

#include "platform/input/InputEvent.h"

namespace engine {

class SdlInput final : public InputSource {
public:
    // openControllers initialises SDL's game-controller subsystem (reference counted; released in the
    // destructor) so that controllers are reported as they are plugged in. install makes it Input's back-end.
    explicit SdlInput(bool openControllers = true, bool install = true);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Main thread. Returns true when the event was an input event (it is queued for the next poll).
    bool HandleEvent(const SDL_Event& event);

    // Called at the start of every poll to drain the window's events into HandleEvent.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    // The screen size mouse positions are scaled to; unset, positions stay in window points.
    void SetScreenSize(std::function<Vector2()> size) { screenSize_ = std::move(size); }
    // Window size used when the event's window cannot be asked (no video subsystem, tests).
    void SetWindowSize(int width, int height) { windowWidth_ = width; windowHeight_ = height; }

    // Opens the controllers already plugged in (SDL also reports them as added when its subsystem starts).
    void OpenConnectedControllers();
    int openControllerCount() const { return static_cast<int>(controllers_.size()); }

    void Poll(InputEventQueue& out) override;

    // Translations (exposed for tests).
    static KeyCode KeyFromSdl(SDL_Keycode key);
    static bool PadButtonFromSdl(int button, GamepadButton& out);
    static bool PadAxisFromSdl(int axis, GamepadAxis& out, float& scale);

private:
    Vector2 ToScreen(Uint32 windowId, int x, int y);
    void OpenController(int deviceIndex);

    bool controllersInit_ = false;
    int windowWidth_ = 0, windowHeight_ = 0;
    std::function<void()> pump_;
    std::function<Vector2()> screenSize_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    InputEventQueue queue_;
};

}  // namespace engine
