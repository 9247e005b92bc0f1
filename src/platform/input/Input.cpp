/*
 * Turns queued input events into a per-frame snapshot that the query functions read. Once a frame,
 * Update clears the one-frame flags, polls the source and either applies each event or holds it
 * over in pending. It then derives the named axes, the touch list and the acceleration, in that
 * order because the emulated acceleration reads an axis value. The data lives in one State object
 * owned by the runtime, and the default map is loaded by the first Update, mapping call or named
 * query that needs it.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "platform/engine/Runtime.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"

namespace engine {
namespace {

struct PadState {
    int id = 0;
    std::string name;
    std::array<float, kGamepadAxisCount> axes{};
    std::bitset<kGamepadButtonCount> buttons;
};

// An ended or canceled entry stays in the list for one frame so that UpdateTouches can report its
// last phase; the next Update erases it. FindTouch skips such entries, so a finger canceled by a
// focus loss can go down again in the same poll and get a new entry.
struct ActiveTouch {
    int fingerId = 0;
    Vector2 position;
    Vector2 framePosition;  // position at the start of this frame
    bool began = false, ended = false, canceled = false;
};

struct AxisState {
    float smoothed = 0.0f;  // digital part, smoothed
    float raw = 0.0f;
    float value = 0.0f;
    bool held = false, wasHeld = false;
};

class NullSource final : public InputSource {
public:
    void Poll(InputEventQueue&) override {}
};

// False once the state below is destroyed at exit (a back-end destroyed later must not touch it).
bool g_stateAlive = false;

struct State {
    State() { g_stateAlive = true; }
    ~State() { g_stateAlive = false; }

    std::bitset<kKeyCodeCount> keys, keysDown, keysUp;
    std::bitset<kMouseButtonCount> mouse, mouseDown, mouseUp;
    Vector2 mousePos, scroll;
    std::string text;
    std::vector<PadState> pads;
    std::vector<ActiveTouch> active;
    std::vector<Touch> touches;
    // While set, this overrides the tilt emulation; ClearAcceleration hands control back to the
    // tilt axis.
    std::optional<Vector3> reportedAcceleration;
    Vector3 acceleration{0.0f, -1.0f, 0.0f};

    InputEventQueue pending;  // events held over to the next frame

    bool mapLoaded = false;
    InputMap map;
    // Maps a name to its position in both map.inputs and axes. The transparent comparator lets a
    // string_view be looked up without building a string.
    std::map<std::string, int, std::less<>> index;
    std::vector<AxisState> axes;
    // Names already logged as missing, so a query repeated every frame logs its error once per
    // installed map.
    std::set<std::string, std::less<>> reportedUnknown;

    NullSource nullSource;
    // With no back-end this points at nullSource rather than being null, so Update can poll
    // without a check.
    InputSource* source = &nullSource;
};

// Owned by the running runtime: each run starts from the defaults.
State& S() { return Runtime::Owned<State>(); }

// Keeps map, index and axes in step: axes[i] belongs to map.inputs[i], and UpdateAxes relies on
// equal sizes. emplace keeps the first of two equal names, so with "Fire" at 0 and 3 a query reads
// entry 0.
void InstallMap(State& s, InputMap map) {
    s.map = std::move(map);
    s.mapLoaded = true;
    s.index.clear();
    for (std::size_t i = 0; i < s.map.inputs.size(); ++i) s.index.emplace(s.map.inputs[i].name, static_cast<int>(i));
    s.axes.assign(s.map.inputs.size(), AxisState{});
    s.reportedUnknown.clear();
}

void EnsureMap(State& s) {
    if (s.mapLoaded) return;
    s.mapLoaded = true;  // one attempt, even when the file is bad
    try {
        // If LoadFile throws, nothing is installed and index stays empty; named queries then give
        // zero or false until a map is set.
        InstallMap(s, InputMap::LoadFile(InputMap::DefaultPath()));
    } catch (const InputMapError& e) {
        Log::Errorf("Input map not loaded: {}", e.what());
    }
}

const AxisState* FindAxis(std::string_view name) {
    State& s = S();
    EnsureMap(s);
    auto it = s.index.find(name);
    // The pointer goes into the axes vector, so it must not be kept across a map change, which
    // refills that vector.
    if (it != s.index.end()) return &s.axes[it->second];
    if (s.reportedUnknown.insert(std::string(name)).second)
        Log::Errorf("Input: no axis or button is named \"{}\" in the input map", name);
    return nullptr;
}

// These checks guard bitset indexing, which does no range check of its own. None is a valid
// enumerator but never counts as a key.
bool ValidKey(KeyCode k) { return k != KeyCode::None && static_cast<int>(k) < kKeyCodeCount; }
bool ValidMouse(int b) { return b >= 0 && b < kMouseButtonCount; }
bool ValidPadButton(GamepadButton b) { return static_cast<int>(b) < kGamepadButtonCount; }

PadState* FindPad(State& s, int id) {
    for (PadState& p : s.pads)
        if (p.id == id) return &p;
    return nullptr;
}

ActiveTouch* FindTouch(State& s, int finger) {
    for (ActiveTouch& t : s.active)
        if (t.fingerId == finger && !t.ended && !t.canceled) return &t;
    return nullptr;
}

// The state a discrete event changes, so that a second change of the same state within one poll waits for the
// next frame. 0 = none (continuous values: positions, axes, scroll; and events that touch many states).
std::uint64_t SlotOf(const InputEvent& e) {
    using T = InputEvent::Type;
    // The top four bits name the kind of state and the rest its id, so key 5 and mouse button 5
    // get different slots. Fingers, buttons and pads pass through uint32 first, so that a negative
    // id such as -1 does not sign-extend into the kind bits. The pad id is shifted by 8 to leave
    // the low byte to the button.
    switch (e.type) {
        case T::KeyDown: case T::KeyUp: return (1ull << 60) | static_cast<std::uint64_t>(e.key);
        case T::MouseDown: case T::MouseUp:
            // the left button also drives the mouse touch, which shares the slot of its finger
            if (e.button == 0) return (4ull << 60) | static_cast<std::uint32_t>(Input::kMouseFingerId);
            return (2ull << 60) | static_cast<std::uint32_t>(e.button);
        case T::PadButtonDown: case T::PadButtonUp:
            return (3ull << 60) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.pad)) << 8) |
                   static_cast<std::uint64_t>(e.padButton);
        case T::TouchDown: case T::TouchUp: case T::TouchCancel:
            return (4ull << 60) | static_cast<std::uint32_t>(e.finger);
        default: return 0;
    }
}

// A finger that is already down is refused, so one id has at most one live entry. Appending keeps
// the list in press order.
bool TouchDown(State& s, int finger, Vector2 p) {
    if (FindTouch(s, finger)) return false;
    ActiveTouch t;
    t.fingerId = finger;
    t.position = t.framePosition = p;
    t.began = true;
    s.active.push_back(t);
    return true;
}

bool TouchUp(State& s, int finger, Vector2 p, bool cancel) {
    ActiveTouch* t = FindTouch(s, finger);
    if (!t) return false;
    if (cancel) {
        // A canceled touch keeps its last known position; only a normal release takes the position
        // of the event.
        t->canceled = true;
    } else {
        t->position = p;
        t->ended = true;
    }
    return true;
}

void ReleaseAll(State& s) {
    // The held keys and buttons must be merged into the Up sets before they are cleared, or their
    // release would never be seen. OR keeps releases already recorded in this frame.
    s.keysUp |= s.keys;
    s.keys.reset();
    s.mouseUp |= s.mouse;
    s.mouse.reset();
    for (ActiveTouch& t : s.active)
        if (!t.ended && !t.canceled) t.canceled = true;
}

// Applies one event; false when it changed nothing (a repeated press, a release of a key that is up, ...).
bool Apply(State& s, const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
        case T::KeyDown:
        case T::KeyUp: {
            if (!ValidKey(e.key)) return false;
            int k = static_cast<int>(e.key);
            bool down = e.type == T::KeyDown;
            // A repeated press leaves here, before the Down flag and the text are touched, so
            // holding Backspace adds a single '\b' through this case.
            if (s.keys[k] == down) return false;
            s.keys[k] = down;
            (down ? s.keysDown : s.keysUp)[k] = true;
            if (down && e.key == KeyCode::Backspace) s.text += '\b';
            if (down && (e.key == KeyCode::Return || e.key == KeyCode::KeypadEnter)) s.text += '\n';
            return true;
        }
        case T::MouseDown:
        case T::MouseUp: {
            if (!ValidMouse(e.button)) return false;
            bool down = e.type == T::MouseDown;
            if (s.mouse[e.button] == down) return false;
            s.mouse[e.button] = down;
            (down ? s.mouseDown : s.mouseUp)[e.button] = true;
            if (e.button == 0) {
                // The button event's own position is not read: the touch begins or ends at the
                // last applied MouseMove. Update therefore holds back moves that follow a waiting
                // left-button change.
                if (down) TouchDown(s, Input::kMouseFingerId, s.mousePos);
                else TouchUp(s, Input::kMouseFingerId, s.mousePos, false);
            }
            return true;
        }
        case T::MouseMove:
            s.mousePos = e.position;
            if (s.mouse[0])
                if (ActiveTouch* t = FindTouch(s, Input::kMouseFingerId)) t->position = e.position;
            return true;
        case T::MouseWheel:
            s.scroll += e.position;
            return true;
        case T::PadAdded:
            if (FindPad(s, e.pad)) return false;
            s.pads.push_back(PadState{e.pad, e.text, {}, {}});
            return true;
        case T::PadRemoved: {
            auto it = std::find_if(s.pads.begin(), s.pads.end(), [&](const PadState& p) { return p.id == e.pad; });
            if (it == s.pads.end()) return false;
            // The pad's axes and buttons go with it, so the next UpdateAxes sees them as released
            // and a named button held only by this pad reports Up.
            s.pads.erase(it);
            return true;
        }
        case T::PadAxis: {
            PadState* p = FindPad(s, e.pad);
            int a = static_cast<int>(e.axis);
            // A non-finite value is dropped and the axis keeps its previous reading, which keeps
            // NaN out of the named axes.
            if (!p || a < 0 || a >= kGamepadAxisCount || !std::isfinite(e.value)) return false;
            bool trigger = e.axis == GamepadAxis::LeftTrigger || e.axis == GamepadAxis::RightTrigger;
            p->axes[a] = Mathf::Clamp(e.value, trigger ? 0.0f : -1.0f, 1.0f);
            return true;
        }
        case T::PadButtonDown:
        case T::PadButtonUp: {
            PadState* p = FindPad(s, e.pad);
            int b = static_cast<int>(e.padButton);
            if (!p || b < 0 || b >= kGamepadButtonCount) return false;
            bool down = e.type == T::PadButtonDown;
            if (p->buttons[b] == down) return false;
            // Pad buttons have no Down and Up sets of their own; their edges show only through
            // named buttons, from held and wasHeld.
            p->buttons[b] = down;
            return true;
        }
        case T::TouchDown: return TouchDown(s, e.finger, e.position);
        case T::TouchMove:
            if (ActiveTouch* t = FindTouch(s, e.finger)) {
                t->position = e.position;
                return true;
            }
            return false;
        case T::TouchUp: return TouchUp(s, e.finger, e.position, false);
        case T::TouchCancel: return TouchUp(s, e.finger, e.position, true);
        case T::Text: s.text += e.text; return true;
        case T::SetAcceleration: s.reportedAcceleration = e.acceleration; return true;
        case T::ClearAcceleration: s.reportedAcceleration.reset(); return true;
        case T::FocusLost: ReleaseAll(s); return true;
    }
    return false;
}

// Rescales what lies beyond the dead zone so that the output starts at 0 instead of jumping. With
// dz = 0.2, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -1 still gives -1. Pad values are
// clamped to magnitude 1, so a dz of 1 returns 0 before the division.
float DeadZone(float v, float dz) {
    float m = std::fabs(v);
    if (m <= dz) return 0.0f;
    return std::copysign(std::min(1.0f, (m - dz) / (1.0f - dz)), v);
}

// Compares magnitudes but returns the signed value; on a tie the second argument wins, so digital
// input beats an equal and opposite stick.
float Larger(float a, float b) { return std::fabs(a) > std::fabs(b) ? a : b; }

void UpdateAxes(State& s, float dt) {
    for (std::size_t i = 0; i < s.map.inputs.size(); ++i) {
        const InputAxisDef& d = s.map.inputs[i];
        AxisState& a = s.axes[i];
        bool pos = false, neg = false;
        for (KeyCode k : d.positive) pos = pos || (ValidKey(k) && s.keys[static_cast<int>(k)]);
        for (KeyCode k : d.negative) neg = neg || (ValidKey(k) && s.keys[static_cast<int>(k)]);
        float analogue = 0.0f;
        for (const PadState& p : s.pads) {
            // a map built in code may hold values outside the enumerations: they match nothing
            for (GamepadButton b : d.padPositive) pos = pos || (ValidPadButton(b) && p.buttons[static_cast<int>(b)]);
            for (GamepadButton b : d.padNegative) neg = neg || (ValidPadButton(b) && p.buttons[static_cast<int>(b)]);
            if (d.padAxis && static_cast<int>(*d.padAxis) < kGamepadAxisCount) {
                float v = p.axes[static_cast<int>(*d.padAxis)];
                // With several pads connected, the one pushed furthest drives the axis.
                analogue = Larger(analogue, DeadZone(d.invert ? -v : v, d.deadZone));
            }
        }
        // Opposite directions held together cancel to 0, so the axis then falls back at its
        // gravity as if nothing were pressed.
        float digital = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);

        if (digital != 0.0f) {
            // A negative product means the axis is still on the side opposite to the pressed
            // direction. At 0.8 with negative pressed, sensitivity 3 and dt 0.1, snap restarts
            // from 0 and gives -0.3; without it the value only falls to 0.5.
            if (d.snap && a.smoothed * digital < 0.0f) a.smoothed = 0.0f;
            a.smoothed = Mathf::MoveTowards(a.smoothed, digital, d.sensitivity * dt);
        } else {
            a.smoothed = Mathf::MoveTowards(a.smoothed, 0.0f, d.gravity * dt);
        }
        a.raw = Larger(analogue, digital);
        a.value = Larger(analogue, a.smoothed);

        // The old state must be saved before held is overwritten, since GetButtonDown and
        // GetButtonUp compare the two. Negative keys and the pad axis never make a button held.
        a.wasHeld = a.held;
        a.held = pos;  // the button: any positive key or pad button
    }
}

void UpdateTouches(State& s) {
    s.touches.clear();
    for (const ActiveTouch& t : s.active) {
        Touch out;
        out.fingerId = t.fingerId;
        out.position = t.position;
        if (t.began) {
            // a touch that began this frame reports Began even if it also moved; its delta is zero
            out.phase = TouchPhase::Began;
        } else {
            // The movement is measured over the whole poll: moves from 100 to 104 and then to 110
            // give a delta of 10.
            out.deltaPosition = t.position - t.framePosition;
            if (t.canceled) out.phase = TouchPhase::Canceled;
            else if (t.ended) out.phase = TouchPhase::Ended;
            else if (t.position.x != t.framePosition.x || t.position.y != t.framePosition.y)
                out.phase = TouchPhase::Moved;
            else out.phase = TouchPhase::Stationary;
        }
        s.touches.push_back(out);
    }
}

void UpdateAcceleration(State& s) {
    if (s.reportedAcceleration) {
        s.acceleration = *s.reportedAcceleration;
        return;
    }
    float v = 0.0f;
    // Looks in index directly instead of through FindAxis, so a map without the tilt axis logs
    // nothing and leaves v at 0, which is gravity straight down.
    auto it = s.index.find(s.map.accelerometer.tiltAxis);
    if (it != s.index.end()) v = Mathf::Clamp(s.axes[it->second].value, -1.0f, 1.0f);
    // With v = 0.5 and maxTiltDegrees = 60 the angle is 30 degrees, giving about (0.5, -0.87, 0);
    // the length stays 1 g at any tilt.
    float a = v * s.map.accelerometer.maxTiltDegrees * Mathf::Deg2Rad;
    s.acceleration = Vector3(std::sin(a), -std::cos(a), 0.0f);
}

}  // namespace

InputSource::~InputSource() {
    // State's own nullSource also ends up here, after ~State has cleared the flag, so its
    // destruction returns early instead of asking the runtime for the State being torn down.
    if (!g_stateAlive) return;
    State& s = S();
    if (s.source == this) s.source = &s.nullSource;
}

// ---- the frame ----

void Input::Update(float dt) {
    State& s = S();
    EnsureMap(s);
    // A bad delta time becomes zero: smoothing stands still for this frame while events and button
    // edges are still processed.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;

    s.keysDown.reset();
    s.keysUp.reset();
    s.mouseDown.reset();
    s.mouseUp.reset();
    s.scroll = Vector2::zero();
    s.text.clear();
    // Touches that finished last frame have been reported once and go now, before new events; left
    // in, they would report Ended or Canceled again.
    std::erase_if(s.active, [](const ActiveTouch& t) { return t.ended || t.canceled; });
    for (ActiveTouch& t : s.active) {
        // This baseline has to be taken before any event is applied, or the frame's movement would
        // be lost from the delta.
        t.framePosition = t.position;
        t.began = false;
    }

    InputEventQueue events;
    // Held-over events sit in the queue before the source is polled, and pending is left empty to
    // collect what this frame holds back.
    events.swap(s.pending);
    s.source->Poll(events);

    // A focus loss releases every key, mouse button and touch at once, an unplugged pad all its buttons. When
    // one of those went down earlier in this poll, the release (and everything queued after it, to keep the
    // order) waits for the next frame, so the press is seen held for one frame and a touch that just began still
    // ends with Canceled.
    using T = InputEvent::Type;
    // Slots already changed in this poll. Down, Up, Down of one key in a single poll takes three
    // frames: the first Down applies now, the Up in the next frame and the second Down in the one
    // after.
    std::vector<std::uint64_t> changed;
    // Only presses applied in this poll can delay a release. For W down followed by a focus loss,
    // this frame shows W going down and the next one shows it going up.
    bool pressedKeyMouseOrTouch = false;
    std::vector<int> padsPressed;
    bool holdRest = false, mouseTouchHeld = false;
    for (InputEvent& e : events) {
        std::uint64_t slot = SlotOf(e);
        bool holdRelease =
            (e.type == T::FocusLost && pressedKeyMouseOrTouch) ||
            (e.type == T::PadRemoved && std::find(padsPressed.begin(), padsPressed.end(), e.pad) != padsPressed.end());
        // once a left-button change waits, the mouse moves after it wait too: the mouse touch begins and ends
        // where the button changed, not where the mouse went later in the poll
        if (holdRest || holdRelease || (e.type == T::MouseMove && mouseTouchHeld) ||
            (slot != 0 && std::find(changed.begin(), changed.end(), slot) != changed.end())) {
            holdRest = holdRest || holdRelease;
            mouseTouchHeld = mouseTouchHeld || ((e.type == T::MouseDown || e.type == T::MouseUp) && e.button == 0);
            s.pending.push_back(std::move(e));
            continue;
        }
        // An event that changed nothing claims no slot, so a repeated KeyDown does not push the
        // KeyUp behind it into the next frame.
        if (!Apply(s, e) || slot == 0) continue;
        changed.push_back(slot);
        if (e.type == T::KeyDown || e.type == T::MouseDown || e.type == T::TouchDown) pressedKeyMouseOrTouch = true;
        if (e.type == T::PadButtonDown) padsPressed.push_back(e.pad);
    }

    UpdateAxes(s, dt);
    UpdateTouches(s);
    UpdateAcceleration(s);
}

void Input::SetSource(InputSource* source) {
    State& s = S();
    // Only the source changes here: keys already held and events waiting in pending carry over to
    // the next Update.
    s.source = source ? source : &s.nullSource;
    AttachToLoop();
}

InputSource* Input::source() {
    State& s = S();
    // The internal null source is reported as nullptr, the same value SetSource takes to select
    // it.
    return s.source == &s.nullSource ? nullptr : s.source;
}

void Input::SetMapping(InputMap map) { InstallMap(S(), std::move(map)); }

bool Input::LoadMapping(const std::string& path) {
    try {
        // LoadFile runs before InstallMap is entered, so a file that fails to load leaves the
        // current map and its axis values as they were.
        InstallMap(S(), InputMap::LoadFile(path));
        return true;
    } catch (const InputMapError& e) {
        Log::Errorf("Input map not loaded: {}", e.what());
        return false;
    }
}

const InputMap& Input::mapping() {
    State& s = S();
    EnsureMap(s);
    return s.map;
}

void Input::Reset() {
    State& s = S();
    InputSource* source = s.source;
    s.keys.reset(); s.keysDown.reset(); s.keysUp.reset();
    s.mouse.reset(); s.mouseDown.reset(); s.mouseUp.reset();
    s.mousePos = s.scroll = Vector2::zero();
    s.text.clear();
    s.pads.clear();
    s.active.clear();
    s.touches.clear();
    s.reportedAcceleration.reset();
    s.acceleration = Vector3(0.0f, -1.0f, 0.0f);
    s.pending.clear();
    // Clearing the flag makes the next use load the default map file again. The event source stays
    // selected across a reset.
    s.mapLoaded = false;
    s.map = InputMap{};
    s.index.clear();
    s.axes.clear();
    s.reportedUnknown.clear();
    s.source = source;
}

// ---- queries ----

bool Input::GetKey(KeyCode k) { return ValidKey(k) && S().keys[static_cast<int>(k)]; }
bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && S().keysDown[static_cast<int>(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && S().keysUp[static_cast<int>(k)]; }
bool Input::GetMouseButton(int b) { return ValidMouse(b) && S().mouse[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidMouse(b) && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidMouse(b) && S().mouseUp[b]; }
Vector2 Input::mousePosition() { return S().mousePos; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
// The reference is to live state, whose text the next Update clears; copy it to keep it longer.
const std::string& Input::inputString() { return S().text; }

float Input::GetAxis(std::string_view name) {
    const AxisState* a = FindAxis(name);
    return a ? a->value : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
    const AxisState* a = FindAxis(name);
    return a ? a->raw : 0.0f;
}
bool Input::GetButton(std::string_view name) {
    const AxisState* a = FindAxis(name);
    return a && a->held;
}
bool Input::GetButtonDown(std::string_view name) {
    const AxisState* a = FindAxis(name);
    // All positive keys and pad buttons share one held flag, so pressing a second one while the
    // first is down gives no new Down, and Up comes only when the last is released.
    return a && a->held && !a->wasHeld;
}
bool Input::GetButtonUp(std::string_view name) {
    const AxisState* a = FindAxis(name);
    return a && !a->held && a->wasHeld;
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
    const State& s = S();
    if (i < 0 || i >= static_cast<int>(s.touches.size())) {
        Log::Errorf("Input.GetTouch: index {} is out of range ({} touches)", i, s.touches.size());
        // A bad index yields the default Touch, with finger id -1 and phase Canceled, so the
        // caller sees no active touch.
        return Touch{};
    }
    return s.touches[i];
}
// The list is rebuilt by each Update, so references to its elements should not be kept beyond the
// frame.
const std::vector<Touch>& Input::touches() { return S().touches; }

Vector3 Input::acceleration() { return S().acceleration; }

int Input::gamepadCount() { return static_cast<int>(S().pads.size()); }
std::vector<std::string> Input::gamepadNames() {
    std::vector<std::string> out;
    // Removing a pad keeps the order of the others, so the names after it move down by one index.
    for (const PadState& p : S().pads) out.push_back(p.name);
    return out;
}

}  // namespace engine
