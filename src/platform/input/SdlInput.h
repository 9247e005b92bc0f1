#pragma once
// The SDL input back-end: keyboard, mouse, text, window focus and game controllers (SDL's controller API, with
// hot plug). The window's event pump hands every SDL event to HandleEvent, which translates what concerns input
// and queues it; Input::Update takes the queue at the loop's input poll, so the state changes once a frame.
//
// Mouse positions are flipped to a bottom-left origin with the height of the event's window. Stick axes are
// scaled to -1..1 with y up, triggers to 0..1.
#include <SDL.h>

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

    // Height used to flip positions when the event's window cannot be asked (no video subsystem, tests).
    void SetWindowHeight(int height) { windowHeight_ = height; }

    // Opens the controllers already plugged in (SDL also reports them as added when its subsystem starts).
    void OpenConnectedControllers();
    int openControllerCount() const { return static_cast<int>(controllers_.size()); }

    void Poll(InputEventQueue& out) override;

    // Translations (exposed for tests).
    static KeyCode KeyFromSdl(SDL_Keycode key);
    static bool PadButtonFromSdl(int button, GamepadButton& out);
    static bool PadAxisFromSdl(int axis, GamepadAxis& out, float& scale);

private:
    float FlipY(Uint32 windowId, float y);
    void OpenController(int deviceIndex);

    bool controllersInit_ = false;
    int windowHeight_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    InputEventQueue queue_;
};

}  // namespace engine
