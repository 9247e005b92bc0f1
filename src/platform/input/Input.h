#pragma once
// What game code reads during a frame: keys, mouse, the named axes and buttons of the input map, touches
// (the left mouse button acts as one touch), the accelerometer (emulated on a desktop) and gamepads.
//
// The state changes only at the loop's input poll (Input::Update, once a frame before any game hook), so every
// read inside one frame gives the same answer. "Down" and "Up" queries are true only in the frame in which the
// key or button went down or up. A press and release that both arrive between two polls are spread over two
// frames (down in the first, up in the next), so a quick tap is never lost.
//
// Positions (mouse, touches) are screen pixels with the origin at the BOTTOM-left corner of the window, x to the
// right, y up.
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/input/InputMap.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;
    Vector2 position;       // where the finger is now
    Vector2 deltaPosition;  // movement since the previous frame (zero in the frame it began)
    TouchPhase phase = TouchPhase::Canceled;
};

class Input {
public:
    // The finger id of the touch the left mouse button makes. Scripted touches should use other ids.
    static constexpr int kMouseFingerId = 0;

    // ---- keys and mouse ----
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();
    static Vector2 mouseScrollDelta();  // this frame's wheel movement (y positive away from the user)
    // Text typed this frame (UTF-8); Backspace adds '\b', Return and keypad Enter add '\n'.
    static const std::string& inputString();

    // ---- named axes and buttons of the input map ----
    // Smoothed value -1..1: keys and pad buttons move it at the entry's sensitivity and let it fall back at its
    // gravity; a pad axis gives its value at once (after the dead zone). The larger magnitude wins.
    static float GetAxis(std::string_view name);
    // The unsmoothed value: -1, 0 or 1 from keys and pad buttons, or the pad axis value, the larger magnitude.
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);      // any positive key or pad button held
    static bool GetButtonDown(std::string_view name);  // went from not held to held in this frame
    static bool GetButtonUp(std::string_view name);    // went from held to not held in this frame

    // ---- touches ----
    static int touchCount();
    static Touch GetTouch(int index);  // in the order the fingers went down
    static const std::vector<Touch>& touches();

    // ---- accelerometer ----
    // Device acceleration in g. A desktop has none, so it is emulated from the map's tilt axis ("Horizontal" by
    // default): at rest (0, -1, 0); the axis value v tilts it to (sin a, -cos a, 0) with a = v * maxTiltDegrees.
    // A back-end may report a real (or scripted) value instead.
    static Vector3 acceleration();

    // ---- gamepads ----
    static int gamepadCount();
    static std::vector<std::string> gamepadNames();  // in the order they were connected

    // ---- the input system ----
    // The loop's input poll: takes the back-end's events and computes this frame's state. unscaledDeltaTime
    // (real seconds since the previous frame) drives the axis smoothing.
    static void Update(float unscaledDeltaTime);
    // Makes the player loop run Update at the start of every frame (with the frame's real delta time).
    // SetSource does it too; call it again after the engine runtime was shut down and started anew.
    static void AttachToLoop();
    // The event source (not owned; a source detaches itself when destroyed). nullptr selects the null source,
    // which produces nothing. Also attaches the input poll to the loop.
    static void SetSource(InputSource* source);
    static InputSource* source();

    // Replaces the map (the named values start again from rest).
    static void SetMapping(InputMap map);
    // Loads a map file; on an error logs it (file and field) and keeps the current map. The default map file is
    // loaded on first use unless a map was set before.
    static bool LoadMapping(const std::string& path);
    static const InputMap& mapping();

    // Forgets all device state, queued events and the map (tests).
    static void Reset();
};

}  // namespace engine
