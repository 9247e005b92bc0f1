/*
 * Turns a frame of input into calls on the interface's controls, and turns the canvas trees into
 * quads to draw. Process runs in a fixed order: layout first, because hit tests read the
 * rectangles it leaves, then touches, hover, wheel, navigation and tints. Pointer and navigation
 * steps share one State per engine run, so a touch or mouse move can hide the focus outline that a
 * key brought up. HitNode visits children in the reverse of DrawNode's order, so what is drawn
 * last is tested first. CanvasAdded and CanvasRemoved keep the count that hooks Process into the
 * loop.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Loop.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/render/Overlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/detail/Popup.h"

namespace engine::ui {

std::string EventSystem::focusSprite = "UI/Sprites/Focus";
Color EventSystem::focusColor{1.0f, 0.62f, 0.1f, 1.0f};

namespace {

// What one finger is doing between Began and its end. Controls are held through Ref and fetched
// again with get(), because a handler called in between may destroy them.
struct PointerState {
    Ref<Selectable> press;
    // Set at the press when the control wants drags itself. It goes before scroll, so a slider
    // inside a scroll view moves its own value and the list stays put.
    Ref<Selectable> dragControl;
    // The nearest scroll view above the hit node, looked up at the press even when no control was
    // hit, so empty space in a list can be dragged too.
    Ref<ScrollRect> scroll;
    Ref<Selectable> over;  // the pressed control while the touch is over it
    Vector2 pressPosition, lastPosition;
    bool dragging = false;
    // Cleared when a scroll view takes the touch over. Sliding off the control and back leaves it
    // set.
    bool eligibleForClick = false;
    // The rest of this touch is ignored until it ends.
    bool swallowed = false;
};

// The kit's state of one engine run (pointers, focus, the loop listener); the next run starts afresh.
struct State {
    int canvases = 0;
    // The id Loop::jobsComplete() gave out, needed to unsubscribe; 0 while no canvas exists.
    ListenerId listener = 0;
    Ref<Selectable> selected;
    bool navigationActive = false;
    std::unordered_map<int, PointerState> pointers;
    Ref<Selectable> hover;
    // A value far off any screen stands for "no reading yet"; ProcessHover tests for it with x <
    // -1e8.
    Vector2 lastMouse{-1e9f, -1e9f};
    // The direction seen in the previous frame. Comparing with it tells a new press from a held
    // one.
    int heldX = 0, heldY = 0;
    // Unscaled time at which a held direction moves the focus again.
    double nextRepeat = 0;
};

// Code that may run while there is no state uses FindOwned instead and checks for null.
State& S() { return engine::Runtime::Owned<State>(); }

// The screen-overlay painter is process-wide (it draws whatever run is current).
std::uint64_t g_painter = 0;

// ---- traversal ----------------------------------------------------------------------------------------------------

GameObject* HitNode(GameObject& go, Vector2 p, bool inPopup, std::vector<GameObject*>* popups) {
    // A null here drops the whole subtree, not just this node, and the search goes on with
    // whatever lies beneath.
    if (!go.activeSelf() || go.destroyed()) return nullptr;
    auto* rt = RectTransform::Of(go);
    if (!rt) return nullptr;
    const NodeParts& parts = rt->parts();
    if (const CanvasGroup* g = parts.group; g && (!g->interactable || !g->blocksRaycasts)) return nullptr;
    // inPopup is true just for the node a popup pass starts from, which lets that node be entered
    // instead of being put aside again. Its children are visited with false.
    if (!inPopup && parts.popup) {
        if (popups) popups->push_back(&go);
        return nullptr;
    }
    // Outside a mask the children cannot be hit, even where their rectangles stick out of it.
    if (parts.mask && !rt->ContainsScreenPoint(p)) return nullptr;
    Transform* t = go.transform();
    // Last child first, and children before the node's own graphics, because later siblings and
    // children are drawn on top.
    for (int i = t->childCount() - 1; i >= 0; --i)
        if (GameObject* h = HitNode(*t->GetChild(i)->gameObject(), p, false, popups)) return h;
    for (Graphic* g : parts.graphics)
        if (g->enabled() && g->raycastTarget && rt->ContainsScreenPoint(p)) return &go;
    return nullptr;
}

// Popups are found while walking the tree; they are tested before the rest (they are drawn over it).
GameObject* HitCanvas(Canvas& c, Vector2 p) {
    std::vector<GameObject*> popups;
    // First pass collects the popups (and the hit below them).
    GameObject* below = HitNode(*c.gameObject(), p, false, &popups);
    // Popups found later are drawn later, so they are tested first.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if (GameObject* h = HitNode(**it, p, true, nullptr)) return h;
    return below;
}

// Returns the node whose graphic was hit, which may be a label or an icon. Callers climb from it
// with UpChain to find the control it belongs to.
GameObject* HitAll(Vector2 p) {
    auto canvases = Canvas::RootCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (GameObject* h = HitCanvas(**it, p)) return h;
    return nullptr;
}

// The nearest active and enabled T on the node or above it. A disabled component is passed over
// and the climb goes on; a null node gives null, so a missed hit can be passed straight in.
template <class T>
T* UpChain(GameObject* go, bool (*accept)(T*) = nullptr) {
    for (; go; go = go->parentObject())
        if (auto* c = go->GetComponent<T>())
            if (c->isActiveAndEnabled() && (!accept || accept(c))) return c;
    return nullptr;
}

// The target's own node counts as within it, and a null node is within nothing.
bool Within(GameObject* node, const Component* target) {
    for (; node; node = node->parentObject())
        if (node == target->gameObject()) return true;
    return false;
}

// ---- drawing ------------------------------------------------------------------------------------------------------

struct PopupDraw {
    GameObject* node;
    float alpha;
};

void DrawNode(GameObject& go, float alpha, DrawList& out, std::vector<PopupDraw>& popups, bool inPopup) {
    if (!go.activeSelf() || go.destroyed()) return;
    auto* rt = RectTransform::Of(go);
    if (!rt) return;
    const NodeParts& parts = rt->parts();
    // Opacity multiplies down the tree: a group at 0.5 inside another at 0.5 draws at 0.25. Once
    // it reaches zero the subtree is skipped, popups included.
    if (parts.group) alpha *= parts.group->alpha;
    if (alpha <= 0.0f) return;
    // Put off until the rest of the canvas has been drawn, so the popup ends up on top.
    if (!inPopup && parts.popup) {
        popups.push_back({&go, alpha});
        return;
    }
    for (Graphic* g : parts.graphics)
        if (g->enabled()) g->Populate(out, alpha);
    // The clip starts after the node's own graphics, so it cuts its children alone. The early
    // returns all lie above this line, which keeps PushClip and PopClip paired.
    if (parts.mask) out.PushClip(rt->WorldRect());
    Transform* t = go.transform();
    for (int i = 0; i < t->childCount(); ++i) DrawNode(*t->GetChild(i)->gameObject(), alpha, out, popups, false);
    if (parts.mask) out.PopClip();
}

// Called once per canvas, but draws just for the one holding the focused control, so higher
// canvases still cover the outline.
void DrawFocus(DrawList& out, Canvas& c) {
    Selectable* sel = S().selected.get();
    if (!S().navigationActive || !sel || !sel->isActiveAndEnabled()) return;
    auto* rt = RectTransform::Of(*sel->gameObject());
    if (!rt || rt->rootCanvas() != &c) return;
    Rect r = rt->WorldRect();
    // The margin follows the canvas scale: at scale 2 the frame stands 6 pixels off on each side
    // and is 12 wider in total.
    const float pad = 3.0f * c.ComputeScaleFactor();
    r = Rect(r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad);
    Atlas& atlas = Atlas::Get();
    const Sprite* s = atlas.FindSprite(EventSystem::focusSprite);
    // Without a sprite, or with one whose left border is 0, the four plain bars below are drawn.
    if (s && s->border.x > 0) {
        // A sliced frame: corners at their pixel size, the middle left empty.
        const float bw = static_cast<float>(s->region.width), bh = static_cast<float>(s->region.height);
        // The border is read in the order left, bottom, right, top.
        const float l = s->border.x, b = s->border.y, rr = s->border.z, t = s->border.w;
        const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
        // Borders as fractions of the sprite: a left border of 8 in a region 32 wide gives 0.25.
        const float us[4] = {0, l / bw, 1 - rr / bw, 1};
        const float vs[4] = {0, b / bh, 1 - t / bh, 1};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi) {
                if (xi == 1 && yi == 1) continue;
                // Skips cells with no extent. With a width of 20 and side borders of 12, the cuts
                // are 0, 12, 8 and 20: the middle column vanishes and the corners overlap.
                if (xs[xi + 1] <= xs[xi] || ys[yi + 1] <= ys[yi]) continue;
                out.AddRect(Rect::MinMaxRect(xs[xi], ys[yi], xs[xi + 1], ys[yi + 1]), EventSystem::focusColor, s->region,
                            Rect::MinMaxRect(us[xi], vs[yi], us[xi + 1], vs[yi + 1]));
            }
        return;
    }
    // Never thinner than 2 pixels: scale 0.5 rounds to 1 and is raised to 2, scale 1.5 gives 3.
    const float w = std::max(2.0f, std::round(2.0f * c.ComputeScaleFactor()));
    const AtlasRegion& white = atlas.White();
    out.AddRect(Rect(r.x, r.y, r.width, w), EventSystem::focusColor, white);
    out.AddRect(Rect(r.x, r.yMax() - w, r.width, w), EventSystem::focusColor, white);
    out.AddRect(Rect(r.x, r.y, w, r.height), EventSystem::focusColor, white);
    out.AddRect(Rect(r.xMax() - w, r.y, w, r.height), EventSystem::focusColor, white);
}

// ---- navigation ---------------------------------------------------------------------------------------------------

// Every enabled panel (they are few; the screens are many nodes).
std::vector<Panel*>& LivePanels() {
    // Raw pointers in the order the panels were enabled. Panel::OnEnable adds and OnDisable
    // removes, and the two must stay paired or a dead panel remains in the list.
    static std::vector<Panel*> live;
    return live;
}

// The sibling indices from the root down: comparing them gives the hierarchy (drawing) order.
std::vector<int> TreePath(const GameObject& go) {
    std::vector<int> path;
    // Collected from the node upwards, then reversed. Compared as vectors, a parent {0, 2} comes
    // before its child {0, 2, 1}, and that before the next sibling {0, 3}.
    for (const Transform* t = go.transform(); t; t = t->parent()) path.push_back(t->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

// Active panels in drawing order (popups last: they are drawn over their canvas).
std::vector<Panel*> PanelsInOrder() {
    std::vector<Panel*> all;
    if (LivePanels().empty()) return all;
    for (Canvas* c : Canvas::RootCanvases()) {
        std::vector<std::pair<std::vector<int>, Panel*>> ps;
        for (Panel* p : LivePanels()) {
            if (!p->isActiveAndEnabled() || p->destroyed()) continue;
            RectTransform* rt = RectTransform::Of(*p->gameObject());
            Canvas* root = rt ? rt->rootCanvas() : nullptr;
            if (!root) {
                // A panel without a rectangle of its own: the canvas above it.
                for (GameObject* go = p->gameObject()->parentObject(); go && !root; go = go->parentObject())
                    if (RectTransform* up = RectTransform::Of(*go)) root = up->rootCanvas();
            }
            // A panel for which no root canvas was found matches none of them and is left out.
            if (root == c) ps.emplace_back(TreePath(*p->gameObject()), p);
        }
        std::stable_sort(ps.begin(), ps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Panel*> ordered;
        for (auto& [path, p] : ps) ordered.push_back(p);
        // Moves panels inside a popup behind the others while both halves keep their hierarchy
        // order.
        std::stable_partition(ordered.begin(), ordered.end(),
                              [](Panel* p) { return !p->GetComponentInParent<detail::Popup>(); });
        all.insert(all.end(), ordered.begin(), ordered.end());
    }
    return all;
}

// A true result also promises a RectTransform and a root canvas. Candidates, FirstOf and Navigate
// rely on that and use both without checking.
bool Navigable(Selectable* s) {
    if (!s || !s->navigable || !s->isActiveAndEnabled() || !s->IsInteractable()) return false;
    auto* rt = RectTransform::Of(*s->gameObject());
    if (!rt) return false;
    Canvas* c = rt->rootCanvas();
    if (!c || !c->isActiveAndEnabled()) return false;
    // Hidden by a transparent group, or blocked: not reachable.
    for (GameObject* go = s->gameObject(); go; go = go->parentObject())
        if (const CanvasGroup* g = GroupOf(*go))
            if (g->alpha <= 0.0f || !g->blocksRaycasts) return false;
    return true;
}

// The controls the focus may go to: those inside the top modal panel, or else those of one canvas.
// The list can be empty, for instance when a modal panel holds nothing navigable.
std::vector<Selectable*> Candidates() {
    Panel* scope = EventSystem::TopModalPanel();
    std::vector<Selectable*> r;
    Canvas* top = nullptr;
    if (!scope) {
        // No modal panel: the top-most canvas that has anything to focus.
        auto canvases = Canvas::RootCanvases();
        for (auto it = canvases.rbegin(); it != canvases.rend() && !top; ++it)
            for (Selectable* s : detail::Selectables())
                if (Navigable(s) && RectTransform::Of(*s->gameObject())->rootCanvas() == *it) { top = *it; break; }
    }
    for (Selectable* s : detail::Selectables()) {
        if (!Navigable(s)) continue;
        if (scope && !Within(s->gameObject(), scope)) continue;
        if (!scope && (!top || RectTransform::Of(*s->gameObject())->rootCanvas() != top)) continue;
        r.push_back(s);
    }
    return r;
}

// Prefers the modal panel's firstSelected, provided it is a candidate, and otherwise takes the
// upper-left control. An empty list gives null.
Selectable* FirstOf(const std::vector<Selectable*>& cands) {
    if (Panel* p = EventSystem::TopModalPanel())
        if (Selectable* f = p->firstSelected.get(); f && std::find(cands.begin(), cands.end(), f) != cands.end()) return f;
    Selectable* best = nullptr;
    Rect bestRect;
    for (Selectable* s : cands) {
        Rect r = RectTransform::Of(*s->gameObject())->WorldRect();
        // The larger yMax is higher up. Tops within half a pixel count as one row, where the
        // smaller xMin wins: at tops 500.3 and 500 the left one is taken.
        if (!best || r.yMax() > bestRect.yMax() + 0.5f || (std::fabs(r.yMax() - bestRect.yMax()) <= 0.5f && r.xMin() < bestRect.xMin())) {
            best = s;
            bestRect = r;
        }
    }
    return best;
}

// Null is never in scope, so callers handle "nothing focused" and "focus outside the panel" alike.
bool InScope(Selectable* s, const std::vector<Selectable*>& cands) {
    return s && std::find(cands.begin(), cands.end(), s) != cands.end();
}

// ---- pointers -----------------------------------------------------------------------------------------------------

PointerEvent MakeEvent(int id, const Touch& t, const PointerState& st) {
    PointerEvent e;
    e.pointerId = id;
    e.position = t.position;
    e.pressPosition = st.pressPosition;
    e.delta = t.deltaPosition;
    return e;
}

Dropdown* OpenDropdown() {
    for (Selectable* s : detail::Selectables())
        if (auto* d = dynamic_cast<Dropdown*>(s); d && d->expanded()) return d;
    return nullptr;
}

void ProcessTouch(const Touch& t) {
    State& s = S();
    // Creates an empty entry for a finger not yet known. With no press and no scroll view in it,
    // the steps below do nothing.
    PointerState& st = s.pointers[t.fingerId];
    if (t.phase == TouchPhase::Began) {
        // Finger ids are reused, so leftovers of an earlier touch are wiped.
        st = PointerState{};
        st.pressPosition = st.lastPosition = t.position;
        s.navigationActive = false;
        GameObject* hit = HitAll(t.position);
        // Checked before the press is handed out, so the control beneath the open list is not
        // pressed by the touch that closes it.
        if (Dropdown* open = OpenDropdown()) {
            // A touch outside an open list closes it and does nothing else.
            bool inside = false;
            for (Toggle* item : open->items())
                if (Within(hit, item)) inside = true;
            if (!inside) {
                open->Hide();
                st.swallowed = true;
                return;
            }
        }
        Selectable* press = UpChain<Selectable>(hit);
        // A press anywhere but on the field being edited ends the edit.
        if (auto* field = dynamic_cast<InputField*>(s.selected.get()); field && field->isFocused() && press != field)
            field->DeactivateInputField();
        st.scroll = Ref<ScrollRect>(UpChain<ScrollRect>(hit));
        // The focus moves on press, not on release, and Enter comes before Down. A control that is
        // not navigable leaves the focus where it was.
        if (press && press->IsInteractable()) {
            st.press = Ref<Selectable>(press);
            st.over = st.press;
            st.eligibleForClick = true;
            if (press->navigable) EventSystem::SetSelected(press);
            press->OnPointerEnter(MakeEvent(t.fingerId, t, st));
            press->OnPointerDown(MakeEvent(t.fingerId, t, st));
            if (press->WantsDrag()) st.dragControl = st.press;
        } else if (press) {
            st.swallowed = true;  // a disabled control takes the touch and does nothing with it
        }
        return;
    }
    if (st.swallowed) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) s.pointers.erase(t.fingerId);
        return;
    }
    const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    // Measured from where the touch went down, so slow movement adds up: at 4 pixels a frame the
    // distances are 4, 8 and 12, and the third frame starts the drag. Exactly 10 does not.
    if (!st.dragging && (t.position - st.pressPosition).magnitude() > EventSystem::kDragThreshold) {
        if (st.dragControl.get()) {
            st.dragging = true;
        } else if (ScrollRect* sc = st.scroll.get()) {
            st.dragging = true;
            // Starts from the previous frame's position, so the Drag call below still carries this
            // frame's movement.
            sc->BeginDrag(st.lastPosition);
            if (Selectable* p = st.press.get()) {
                // The list moves instead: the control under the finger gets no click.
                p->OnPointerUp(MakeEvent(t.fingerId, t, st));
                p->OnPointerExit(MakeEvent(t.fingerId, t, st));
            }
            // With press emptied, the enter, exit and release steps further down skip this touch.
            st.press = Ref<Selectable>();
            st.over = Ref<Selectable>();
            st.eligibleForClick = false;
        }
    }
    if (st.dragging && t.position != st.lastPosition) {
        if (Selectable* d = st.dragControl.get()) d->OnDrag(MakeEvent(t.fingerId, t, st));
        else if (ScrollRect* sc = st.scroll.get()) sc->Drag(t.position);
    }
    // Enter and Exit follow the finger while the control is pressed. The over field remembers the
    // last answer, so they are sent on a change and not every frame.
    if (Selectable* p = st.press.get()) {
        GameObject* hit = HitAll(t.position);
        bool overNow = Within(hit, p);
        if (!overNow && st.over.get()) {
            p->OnPointerExit(MakeEvent(t.fingerId, t, st));
            st.over = Ref<Selectable>();
        } else if (overNow && !st.over.get()) {
            p->OnPointerEnter(MakeEvent(t.fingerId, t, st));
            st.over = st.press;
        }
    }
    st.lastPosition = t.position;
    if (!ended) return;
    // Copied and erased before the release handlers run, so whatever they do to the pointer map
    // cannot disturb what is read from here on.
    PointerState done = st;
    s.pointers.erase(t.fingerId);
    if (Selectable* p = done.press.get()) {
        p->OnPointerUp(MakeEvent(t.fingerId, t, done));
        bool overNow = Within(HitAll(t.position), p);
        // A click needs a real release (not a cancelled touch), no scroll view having taken over,
        // the finger over the control, and the control still interactable after OnPointerUp.
        if (t.phase == TouchPhase::Ended && done.eligibleForClick && overNow && p->IsInteractable())
            p->OnPointerClick(MakeEvent(t.fingerId, t, done));
        // Fetched again because the click may have destroyed the control. One the mouse hovers
        // gets no Exit and so keeps its highlight.
        if (Selectable* still = done.press.get(); still && still != S().hover.get())
            still->OnPointerExit(MakeEvent(t.fingerId, t, done));
    }
    if (done.dragging)
        if (ScrollRect* sc = done.scroll.get()) sc->EndDrag();
}

void ProcessHover() {
    State& s = S();
    Vector2 m = Input::mousePosition();
    // A mouse at rest changes nothing, so it does not hide the focus outline while keys are in
    // use.
    if (m == s.lastMouse) return;
    bool first = s.lastMouse.x < -1e8f;
    s.lastMouse = m;
    if (first) return;  // the first reading is where the mouse happened to be, not a move
    s.navigationActive = false;
    Selectable* now = UpChain<Selectable>(HitAll(m));
    Selectable* before = s.hover.get();
    if (now == before) return;
    PointerEvent e;
    e.position = m;
    if (before) {
        // True for a press by whichever pointer. ProcessTouch sends the Exit of a pressed control
        // itself, so a second one is avoided here.
        bool pressedByMouse = false;
        for (auto& [id, st] : s.pointers)
            if (st.press.get() == before) pressedByMouse = true;
        if (!pressedByMouse) before->OnPointerExit(e);
    }
    if (now && now->IsInteractable()) now->OnPointerEnter(e);
    // A disabled control is not stored, having received no Enter; leaving it later sends no Exit
    // either.
    s.hover = Ref<Selectable>(now && now->IsInteractable() ? now : nullptr);
}

void ProcessWheel() {
    Vector2 d = Input::mouseScrollDelta();
    if (d.x == 0 && d.y == 0) return;
    if (ScrollRect* sc = UpChain<ScrollRect>(HitAll(Input::mousePosition()))) sc->Scroll(d);
}

// ---- keys and pad ---------------------------------------------------------------------------------------------------

int AxisStep(float v) { return v > 0.5f ? 1 : (v < -0.5f ? -1 : 0); }

// Works through the claims on the keyboard in order and returns at the first that applies: the
// field being edited, cancel, no input, showing the focus, submit, move.
void ProcessNavigation() {
    State& s = S();
    Selectable* sel = s.selected.get();
    if (sel && !sel->isActiveAndEnabled()) {
        sel = nullptr;
        s.selected = Ref<Selectable>();
    }
    // A field being edited takes the keyboard.
    if (auto* field = dynamic_cast<InputField*>(sel); field && field->isFocused()) {
        // Returns at once, so the Escape that ends an edit does not also run a panel's onBack.
        if (Input::GetKeyDown(KeyCode::Escape)) {
            field->DeactivateInputField();
            return;
        }
        // ProcessKeys may destroy the field, so it is checked again before the typed text goes in.
        Ref<InputField> alive(field);
        field->ProcessKeys();
        if (alive.get()) field->ProcessTyping(Input::inputString());
        return;
    }
    int dx = 0, dy = 0;
    if (Input::GetKey(KeyCode::LeftArrow)) dx -= 1;
    if (Input::GetKey(KeyCode::RightArrow)) dx += 1;
    if (Input::GetKey(KeyCode::DownArrow)) dy -= 1;
    if (Input::GetKey(KeyCode::UpArrow)) dy += 1;
    // The stick counts where the arrow keys give 0, including two opposite keys held together. It
    // must pass half its travel: 0.6 is a step, 0.5 is not.
    if (dx == 0) dx = AxisStep(Input::GetAxisRaw("UIHorizontal"));
    if (dy == 0) dy = AxisStep(Input::GetAxisRaw("UIVertical"));
    const bool submit = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
                        Input::GetButtonDown("Submit");
    const bool cancel = Input::GetKeyDown(KeyCode::Escape) || Input::GetButtonDown("UICancel");

    const double now = Time::unscaledTime();
    bool move = false;
    // A new direction moves at once and then waits. Held from 1.0 s, it moves at 1.0, at about 1.4
    // and then every 0.12 s. Letting go is a change too, but makes no move.
    if (dx != s.heldX || dy != s.heldY) {
        s.heldX = dx;
        s.heldY = dy;
        move = dx != 0 || dy != 0;
        s.nextRepeat = now + EventSystem::kRepeatDelay;
    } else if ((dx != 0 || dy != 0) && now >= s.nextRepeat) {
        move = true;
        s.nextRepeat = now + EventSystem::kRepeatRate;
    }

    if (cancel) {
        // An open list takes the cancel before the panels do, and the focus returns to its
        // dropdown.
        if (Dropdown* d = OpenDropdown()) {
            d->Hide();
            EventSystem::SetSelected(d);
            return;
        }
        auto panels = PanelsInOrder();
        // From the top-most panel down, modal or not; panels without onBack are passed over.
        for (auto it = panels.rbegin(); it != panels.rend(); ++it)
            if (!(*it)->onBack.empty()) {
                // Opened by this very press (a dialog the back key itself brought up): it stays.
                if ((*it)->shownFrame == Time::frameCount()) break;
                // Run from a copy, because the calls may alter or destroy the panel that owns the
                // list.
                auto calls = (*it)->onBack;
                InvokeAll(calls);
                break;
            }
        return;
    }
    if (!move && !submit) {
        // While navigating, a newly opened panel takes the focus at once.
        if (s.navigationActive) {
            auto cands = Candidates();
            if (!cands.empty() && !InScope(s.selected.get(), cands)) s.selected = Ref<Selectable>(FirstOf(cands));
        }
        return;
    }
    auto cands = Candidates();
    if (cands.empty()) return;
    // Read before the flag is set: submit acts if the outline was already showing. After a click
    // with the mouse, the first Enter therefore just brings the outline up, except on an input
    // field.
    const bool wasActive = s.navigationActive;
    s.navigationActive = true;
    sel = s.selected.get();
    if (!InScope(sel, cands)) {
        // The first key press shows where the focus is; it does not move or press anything yet.
        s.selected = Ref<Selectable>(FirstOf(cands));
        return;
    }
    if (submit) {
        if (wasActive || dynamic_cast<InputField*>(sel)) sel->OnSubmit();
        return;
    }
    // True means the control used the step itself, so the focus stays.
    if (sel->OnMove(dx, dy)) return;
    EventSystem::Navigate(dx, dy);
}

void Process() {
    Canvas::ForceUpdateCanvases();
    if (Canvas::RootCanvases().empty()) return;
    // Touches go before hover, which looks at the pointers to see what is pressed.
    for (const Touch& t : Input::touches()) ProcessTouch(t);
    ProcessHover();
    ProcessWheel();
    ProcessNavigation();
    // Loops over a copy, so a change to the list during the loop does not break the iteration. It
    // runs last, after input has changed the controls' state.
    for (Selectable* sel : std::vector<Selectable*>(detail::Selectables())) sel->UpdateTint();
}

}  // namespace

Selectable* EventSystem::selected() { return S().selected.get(); }

// Ends the edit of a different field first; selecting the same field again leaves its edit
// running. Null clears the focus, and the outline flag is not touched.
void EventSystem::SetSelected(Selectable* sel) {
    State& s = S();
    if (auto* old = dynamic_cast<InputField*>(s.selected.get()); old && old != sel) old->DeactivateInputField();
    s.selected = Ref<Selectable>(sel);
}

bool EventSystem::navigationActive() { return S().navigationActive; }

// Qualified, because a plain Process() here would find this member and call itself forever.
void EventSystem::Process() { ::engine::ui::Process(); }

Selectable* EventSystem::HitTest(Vector2 p) {
    Selectable* s = UpChain<Selectable>(HitAll(p));
    return s;
}

// Also true over a graphic that belongs to no control, such as a background, provided it is a
// raycast target.
bool EventSystem::IsPointerOverUI(Vector2 p) { return HitAll(p) != nullptr; }

// Sorts the live panels anew on every call. Non-modal panels lying above the result are passed
// over.
Panel* EventSystem::TopModalPanel() {
    auto panels = PanelsInOrder();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if ((*it)->modal) return *it;
    return nullptr;
}

// When the focus is missing or out of scope, the step just places it, and with no candidates it is
// cleared.
void EventSystem::Navigate(int dx, int dy) {
    State& s = S();
    auto cands = Candidates();
    Selectable* cur = s.selected.get();
    if (!InScope(cur, cands)) {
        s.selected = Ref<Selectable>(FirstOf(cands));
        return;
    }
    if (dx == 0 && dy == 0) return;
    Vector2 dir = Vector2(static_cast<float>(dx), static_cast<float>(dy)).normalized();
    Rect from = RectTransform::Of(*cur->gameObject())->WorldRect();
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* c : cands) {
        if (c == cur) continue;
        Rect r = RectTransform::Of(*c->gameObject())->WorldRect();
        // From the edge of the current control facing the direction to the nearest point of the candidate.
        Vector2 a = from.center() + Vector2(dir.x * from.width * 0.5f, dir.y * from.height * 0.5f);
        // Clamping the start point into the candidate's rectangle gives the candidate's nearest
        // point.
        Vector2 b(std::clamp(a.x, r.xMin(), r.xMax()), std::clamp(a.y, r.yMin(), r.yMax()));
        Vector2 d = r.center() - from.center();
        // The candidate's centre must lie ahead by more than half a pixel; the test on along below
        // allows up to one pixel of overlap between the edges.
        if (Vector2::Dot(d, dir) <= 0.5f) continue;
        Vector2 gap = b - a;
        float along = Vector2::Dot(gap, dir);
        if (along < -1.0f) continue;
        float side = (gap - dir * along).magnitude();
        // Sideways distance counts double. A control 40 pixels straight ahead scores 1/41, one 10
        // ahead and 20 aside 1/51, so the first wins.
        float score = 1.0f / (std::max(along, 0.0f) + 2.0f * side + 1.0f);
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    // With nothing in that direction the focus stays; it does not wrap round.
    if (best) s.selected = Ref<Selectable>(best);
}

void EventSystem::BuildDrawList(DrawList& out) {
    Canvas::ForceUpdateCanvases();
    RectTransform::Pass pass(RectTransform::Pass::Kind::Draw);
    for (Canvas* c : Canvas::RootCanvases()) {
        std::vector<PopupDraw> popups;
        DrawNode(*c->gameObject(), 1.0f, out, popups, false);
        // After the whole tree, so popups cover it; the focus outline then goes over both.
        for (const PopupDraw& p : popups) {
            std::vector<PopupDraw> nested;
            DrawNode(*p.node, p.alpha, out, nested, true);
        }
        DrawFocus(out, *c);
    }
}

void EventSystem::CanvasAdded() {
    State& s = S();
    // Registered once per process and left in place, whereas the loop listener below is added
    // again for each run's first canvas.
    if (g_painter == 0) {
        g_painter = ScreenOverlay::Add(
            [](OverlayPainter& painter) {
                // The painter outlives a run, so there may be no state, or no canvas, when it is
                // called.
                State* st = engine::Runtime::FindOwned<State>();
                if (!st || st->canvases <= 0) return;
                DrawList list;
                BuildDrawList(list);
                Atlas::Get().Apply();
                list.Submit(painter);
            },
            100);
    }
    if (s.canvases++ == 0) s.listener = Loop::jobsComplete().Add([] { ::engine::ui::Process(); });
}

// Looks the state up without creating one, since canvases can go away while the run is being torn
// down.
void EventSystem::CanvasRemoved() {
    State* found = engine::Runtime::FindOwned<State>();
    if (!found) return;
    State& s = *found;
    if (s.canvases > 0 && --s.canvases == 0) {
        Loop::jobsComplete().Remove(s.listener);
        s.listener = 0;
        // Touches in progress are dropped, so they do not carry on in a canvas added later.
        s.pointers.clear();
    }
}

// Leaves the canvas count and the listener alone, so the pass stays hooked in. With heldX and
// heldY at 0, a direction still held counts as a new press.
void EventSystem::Reset() {
    State& s = S();
    s.selected = Ref<Selectable>();
    s.navigationActive = false;
    s.pointers.clear();
    s.hover = Ref<Selectable>();
    s.lastMouse = Vector2(-1e9f, -1e9f);
    s.heldX = s.heldY = 0;
}

}  // namespace engine::ui

// ProcessNavigation compares this frame number with the current one, so the press that opened the
// panel does not run its onBack.
void engine::ui::Panel::OnEnable() {
    shownFrame = Time::frameCount();
    LivePanels().push_back(this);
}

void engine::ui::Panel::OnDisable() { std::erase(LivePanels(), this); }

using namespace engine::ui;
// shownFrame is not registered; OnEnable sets it anew each time.
WRK_TYPE_NAMED(Panel, "ui.Panel") {
    t.Field("modal", &Panel::modal).Field("firstSelected", &Panel::firstSelected).Field("onBack", &Panel::onBack);
}
