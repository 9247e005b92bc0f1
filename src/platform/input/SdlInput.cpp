/*
 * Translates SDL events into InputEvents and keeps them in queue_ until Input polls. HandleEvent
 * takes one SDL event at a time and returns whether it was consumed; Poll then empties the queue
 * in arrival order. Controllers are opened and closed here as they come and go, and controllers_
 * holds their handles by instance id, the same id the pad events carry. The static tables at the
 * end map SDL's codes to the engine's, and anything they do not know is left unconsumed.
 */
#include "platform/input/SdlInput.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/io/Log.h"

namespace engine {

// Failing to start the controller subsystem only logs a warning, so keyboard, mouse and text still
// work. controllersInit_ records the success: without it no controller is opened, and the
// destructor does not shut down a subsystem that this object never started.
SdlInput::SdlInput(bool openControllers, bool install) {
    if (openControllers) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            controllersInit_ = true;
        } else {
            Log::Warningf("Input: game controllers are not available: {}", SDL_GetError());
        }
    }
    if (install) Input::SetSource(this);
}

SdlInput::~SdlInput() {
    // The handles must be closed while the subsystem is still running, so this comes before
    // SDL_QuitSubSystem.
    for (auto& [id, gc] : controllers_) SDL_GameControllerClose(gc);
    controllers_.clear();
    if (controllersInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::Poll(InputEventQueue& out) {
    // The pump runs first, so events it passes to HandleEvent go out in this same poll and not a
    // frame later.
    if (pump_) pump_();
    for (InputEvent& e : queue_) out.push_back(std::move(e));
    queue_.clear();
}

// Converts window coordinates, with y down from the top, to screen pixels with y up from the
// bottom. In an 800x600 window with a 1600x1200 screen, (200, 150) scales to (400, 300) and
// becomes (400, 900). Without a screen size the window's own pixels are used, giving (200, 450).
Vector2 SdlInput::ToScreen(Uint32 windowId, int x, int y) {
    // When the id matches no window, the size stored last is used.
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &windowWidth_, &windowHeight_);
    float px = static_cast<float>(x), py = static_cast<float>(y);
    if (screenSize_ && windowWidth_ > 0 && windowHeight_ > 0) {
        Vector2 screen = screenSize_();
        px *= screen.x / static_cast<float>(windowWidth_);
        py *= screen.y / static_cast<float>(windowHeight_);
        return {px, screen.y - py};
    }
    return {px, static_cast<float>(windowHeight_) - py};
}

void SdlInput::OpenConnectedControllers() {
    if (!controllersInit_) return;
    // SDL can also announce these same devices with an added event; OpenController ignores the
    // second request, so both routes may be used.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) OpenController(i);
}

// Takes a device index, which is SDL's current position in its list and can change as devices come
// and go. The instance id stays with the device while it is connected, so that is what gets stored
// and sent.
void SdlInput::OpenController(int deviceIndex) {
    if (!controllersInit_) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Opening a controller twice would raise SDL's reference count and queue a second PadAdded.
    if (id < 0 || controllers_.count(id)) return;  // unknown index, or already open
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) {
        Log::Warningf("Input: controller {} could not be opened: {}", deviceIndex, SDL_GetError());
        return;
    }
    // The id is read again from the opened handle, so the key belongs to the device that was
    // really opened even if the indices moved in between.
    id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    controllers_[id] = gc;
    const char* name = SDL_GameControllerName(gc);
    Log::Infof("Input: controller connected: {}", name ? name : "(unnamed)");
    // SDL may give no name, and a std::string must not be built from a null pointer.
    queue_.push_back(InputEvent::PadConnected(id, name ? name : ""));
}

// Returns true when the event was dealt with, even if it queued nothing, and false when it has no
// meaning here. New events collect in add and join queue_ at the end; OpenController is the
// exception and writes to queue_ directly.
bool SdlInput::HandleEvent(const SDL_Event& e) {
    InputEventQueue add;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is consumed without an event, so a held key gives a single KeyDown.
            if (e.key.repeat) return true;
            KeyCode k = KeyFromSdl(e.key.keysym.sym);
            if (k == KeyCode::None) return false;
            add.push_back(InputEvent::Key(k, e.type == SDL_KEYDOWN));
            break;
        }
        case SDL_TEXTINPUT:
            // The text is copied into a string here, because the event's buffer belongs to the
            // caller.
            add.push_back(InputEvent::TextTyped(e.text.text));
            break;
        case SDL_MOUSEMOTION:
            add.push_back(InputEvent::MouseMoveTo(ToScreen(e.motion.windowID, e.motion.x, e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            // Further buttons, such as those on the side of a mouse, have no number in the engine.
            if (b < 0) return false;
            // the button acts where it was pressed (a touch begins there)
            add.push_back(InputEvent::MouseMoveTo(ToScreen(e.button.windowID, e.button.x, e.button.y)));
            add.push_back(InputEvent::Mouse(b, e.type == SDL_MOUSEBUTTONDOWN));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // SDL reports the opposite sign when the system's scroll direction is flipped.
            // Negating both axes gives the same direction on every setup.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            add.push_back(InputEvent::Wheel({static_cast<float>(e.wheel.x) * flip,
                                             static_cast<float>(e.wheel.y) * flip}));
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                add.push_back(InputEvent::Of(InputEvent::Type::FocusLost));
                break;
            }
            // The new size is stored for ToScreen, but the event still returns false, as it is not
            // an input event.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                windowWidth_ = e.window.data1;
                windowHeight_ = e.window.data2;
            }
            return false;
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(e.cdevice.which);  // which = device index
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers_.find(e.cdevice.which);  // which = instance id
            // A device that was never opened here had no PadAdded, so its removal queues nothing.
            if (it == controllers_.end()) return true;
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
            Log::Info("Input: controller disconnected");
            add.push_back(InputEvent::PadDisconnected(e.cdevice.which));
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // a and scale are set by PadAxisFromSdl and may be read only after it returned true.
            GamepadAxis a;
            float scale;
            if (!PadAxisFromSdl(e.caxis.axis, a, scale)) return false;
            // SDL's range is -32768 to 32767, so the lowest value divides to slightly below -1 and
            // needs the clamp. A left stick pushed fully up reads -32768, clamps to -1 and, with
            // scale -1, becomes 1. Triggers start at 0 and so stay within 0 to 1.
            float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f) * scale;
            add.push_back(InputEvent::PadAxisValue(e.caxis.which, a, v));
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            GamepadButton b;
            if (!PadButtonFromSdl(e.cbutton.button, b)) return false;
            add.push_back(InputEvent::PadButtonEvent(e.cbutton.which, b, e.type == SDL_CONTROLLERBUTTONDOWN));
            break;
        }
        default:
            return false;
    }
    for (InputEvent& ev : add) queue_.push_back(std::move(ev));
    return true;
}

// scale is the factor the caller applies to the value: -1 for the two vertical stick axes, which
// SDL counts downwards, and 1 for the rest. out is left unset for an unknown axis.
bool SdlInput::PadAxisFromSdl(int axis, GamepadAxis& out, float& scale) {
    scale = 1.0f;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; scale = -1.0f; return true;  // SDL: down
        case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; scale = -1.0f; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = GamepadAxis::LeftTrigger; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = GamepadAxis::RightTrigger; return true;
        default: return false;
    }
}

// The cases are written out, so neither enumeration depends on the order of the other. An unknown
// button leaves out unset.
bool SdlInput::PadButtonFromSdl(int button, GamepadButton& out) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_GUIDE: out = GamepadButton::Guide; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = GamepadButton::LeftStick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = GamepadButton::RightStick; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DPadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DPadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DPadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DPadRight; return true;
        default: return false;
    }
}

// Works on keycodes, which follow the keyboard layout, so W is the key that types w wherever it
// sits. None means the key has no counterpart, and HandleEvent then leaves the event unconsumed.
KeyCode SdlInput::KeyFromSdl(SDL_Keycode k) {
    // SDL's letter codes are consecutive, and so must A to Z be in KeyCode: SDLK_c lies 2 above
    // SDLK_a and gives A + 2, which is C. The digits and F1 to F12 below rely on the same rule,
    // with Alpha0 first among the digits.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    // The remaining codes do not run parallel to KeyCode, so each is mapped by itself. The keypad
    // has separate codes, which keeps Keypad1 distinct from Alpha1.
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_PAUSE: return KeyCode::Pause;
        case SDLK_CAPSLOCK: return KeyCode::CapsLock;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_1: return KeyCode::Keypad1;
        case SDLK_KP_2: return KeyCode::Keypad2;
        case SDLK_KP_3: return KeyCode::Keypad3;
        case SDLK_KP_4: return KeyCode::Keypad4;
        case SDLK_KP_5: return KeyCode::Keypad5;
        case SDLK_KP_6: return KeyCode::Keypad6;
        case SDLK_KP_7: return KeyCode::Keypad7;
        case SDLK_KP_8: return KeyCode::Keypad8;
        case SDLK_KP_9: return KeyCode::Keypad9;
        case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        default: return KeyCode::None;
    }
}

}  // namespace engine
