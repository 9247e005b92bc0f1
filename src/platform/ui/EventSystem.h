#pragma once
// The event system of the interface: once a frame (after the late step, before drawing) it lays out the
// canvases, then feeds the controls:
// - Pointers: every touch (the left mouse button is one) is hit-tested against the controls of the enabled root
//   canvases, top-most first (higher canvases first, later siblings over earlier ones); a subtree whose canvas
//   group is not interactable or does not block is skipped, so it neither takes nor swallows the touch. Press,
//   release, exit, click (released over the pressed control), drag (sliders, scroll views: a touch that moves
//   more than dragThreshold pixels from where it went down starts a drag, and the control pressed below a
//   scroll view then gets no click). The wheel scrolls the scroll view under the mouse; mouse hover
//   highlights. The raw touches stay in Input for game code (steering pads, camera gestures).
// - Navigation: arrow keys, the pad's d-pad and left stick move the focus between the selectable controls of
//   the top-most Panel marked modal (of the whole top canvas when there is none), towards the nearest control in
//   that direction; holding repeats. Enter and the pad's A submit the focused control; Escape and the pad's B
//   run the onBack calls of the top-most Panel that has any. The first move with nothing focused focuses the
//   panel's firstSelected (or its upper-left control). The input map entries "UIHorizontal", "UIVertical",
//   "Submit" and "UICancel" carry the keys and buttons.
// - Text: while a text field is being edited it takes the typed text; Enter or Escape end the edit.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/HandlerCall.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Widgets.h"

namespace engine::ui {

struct PointerEvent {
    int pointerId = 0;
    Vector2 position;       // screen pixels
    Vector2 pressPosition;  // where it went down
    Vector2 delta;          // movement since the last frame
};

// A panel of a screen: a navigation scope while `modal` and the panel is the top-most active one, and what the
// back key (Escape, B) does while it is shown.
class Panel final : public Behaviour {
public:
    bool modal = true;
    Ref<Selectable> firstSelected;
    std::vector<HandlerCall> onBack;

    // The frame the panel was last shown in: a panel opened by a back-key press is not closed by that press.
    int shownFrame = -1;
    void OnEnable() override;
    void OnDisable() override;
};

class EventSystem {
public:
    static constexpr float kDragThreshold = 10.0f;  // pixels
    static constexpr float kRepeatDelay = 0.4f;     // seconds before a held direction repeats
    static constexpr float kRepeatRate = 0.12f;

    // The focused control (keyboard and pad), or none.
    static Selectable* selected();
    static void SetSelected(Selectable* s);
    // True while the last input was a key or the pad (the focus outline is shown), false after the mouse or a touch.
    static bool navigationActive();

    // One frame of the pass (the loop runs it; tests may call it after setting up input). Lays out, then
    // processes pointers, navigation and typing.
    static void Process();

    // The control a screen point hits (top-most), or none: for tests and the layout editor.
    static Selectable* HitTest(Vector2 screenPoint);
    // Whether a screen point lies over any hit-testable graphic of an enabled canvas (touch-steering code asks
    // whether a touch belongs to the interface).
    static bool IsPointerOverUI(Vector2 screenPoint);

    // The top-most active modal panel, or none.
    static Panel* TopModalPanel();
    // Moves the focus as one navigation step would (dx, dy in -1..1).
    static void Navigate(int dx, int dy);

    // The quads of every enabled root canvas in drawing order (the painter submits them; tests and benchmarks
    // read them headless). Lays out first.
    static void BuildDrawList(class DrawList& out);
    // The focus outline: a sliced sprite (resource path) and its colour, drawn around the focused control while
    // navigation is active.
    static std::string focusSprite;
    static Color focusColor;

    // Engine use: hooks the pass into the loop and the drawing into the screen overlay while canvases exist.
    static void CanvasAdded();
    static void CanvasRemoved();
    // Forgets pointer and focus state (tests, scene changes do it on their own).
    static void Reset();
};

}  // namespace engine::ui
