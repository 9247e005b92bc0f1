#pragma once
// The widgets of the interface: what a screen shows (Text, Image) and the controls a player works with the
// mouse, touches, keyboard or a pad (Button, Toggle, Slider, ScrollRect, InputField, Dropdown). Widgets are
// data: game code and tests read and write their fields directly; the canvas pass lays them out, draws them and
// feeds them the pointer and navigation events (EventSystem.h). Every widget needs a RectTransform on its object.
//
// Registered types (scene and template documents): "ui.Text", "ui.Image", "ui.Button", "ui.Toggle",
// "ui.ToggleGroup", "ui.Slider", "ui.ScrollRect", "ui.InputField", "ui.Dropdown" (and RectTransform, Canvas,
// CanvasGroup, RectMask, the layout components and Panel in their headers).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/HandlerCall.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace engine {
class Texture2D;
}

namespace engine::ui {

class RectTransform;
class DrawList;
struct PointerEvent;
class InputField;

// Where text sits in its rectangle, and where layout groups put their children.
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// Something drawn: a colour (multiplied with the picture), and whether pointers hit it.
class Graphic : public Behaviour {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool raycastTarget = true;

    // The colour the control owning this graphic tints it with (normal, highlighted, pressed, disabled); set by
    // the control, not saved.
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};

    RectTransform* rectTransform() const;
    // Adds the graphic's quads (screen pixels) with the subtree's alpha.
    virtual void Populate(DrawList& out, float alpha) = 0;
};

// A block of UTF-8 text in its rectangle, in a font of the kit ("Sans", "Bold", "Condensed", "CondensedBold",
// "Mono") at `fontSize` canvas units, rasterised at the pixel size the canvas shows it at (sharp at any scale).
// The layout of the glyphs is kept until the string, the font, the size, the rectangle or the scale change.
class Text : public Graphic {
public:
    enum class HorizontalOverflow { Wrap = 0, Overflow = 1 };
    enum class VerticalOverflow { Truncate = 0, Overflow = 1 };

    std::string text;
    std::string font = "Sans";
    float fontSize = 14.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    float lineSpacing = 1.0f;
    // Shrinks the size (down to minSize) until the text fits its rectangle.
    bool bestFit = false;
    float minSize = 10.0f;
    // A drop shadow one pixel down and right, for text over the 3D scene.
    bool shadow = false;
    Color shadowColor{0.0f, 0.0f, 0.0f, 0.6f};

    Text();
    ~Text() override;

    // The size the text wants: the widest line without wrapping, and the height of the lines wrapped at
    // `wrapWidth` (canvas units; <= 0: the current rectangle's width).
    float preferredWidth() const;
    float preferredHeight(float wrapWidth = 0.0f) const;
    // The size actually used after best fit (fontSize without it).
    float shownFontSize() const;

    void Populate(DrawList& out, float alpha) override;

    struct Cache;

    // The glyph layout for a pixel scale and rectangle size (made or reused).
    const Cache& Layout(float scale, Vector2 size) const;

    // Caret places of the shown layout, in the node's own space (canvas units): the line box at the boundary
    // before code point `index` (the end of the text for index = count), zero wide; and the boundary nearest to
    // a point.
    Rect CaretRect(int index) const;
    int IndexAt(Vector2 local) const;

private:
    friend class InputField;
    const Cache& CurrentLayout() const;
    // The selection (behind the glyphs) or the caret (over them) of the field editing this text; `origin` is the
    // rectangle's lower-left corner in whole screen pixels.
    void PopulateEditing(DrawList& out, Vector2 origin, float scale, float alpha, bool behind) const;
    mutable std::unique_ptr<Cache> cache_;
    // The last preferred width and height measured, in pixels, and what for: layout groups and fitters ask for
    // them on every pass, and most texts do not change between passes.
    struct SizeMemo {
        std::string text, font;
        int px = -1;
        float wrap = 0.0f, lineSpacing = 0.0f;
        float pixels = 0.0f;
        bool Matches(const Text& t, int p, float w) const {
            return px == p && wrap == w && lineSpacing == t.lineSpacing && text == t.text && font == t.font;
        }
    };
    mutable SizeMemo widthMemo_, heightMemo_;
    Ref<InputField> editor_;  // the field this text shows while it is edited (its caret and selection)
};

// A rectangle filled with a colour or a sprite (a picture loaded by resource path, packed into the kit's
// atlas). Sliced sprites keep their border at its pixel size (borders come from a "<sprite>.sprite.json" beside
// the picture); filled images show `fillAmount` of themselves, horizontally, vertically or as a pie.
class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

    std::string sprite;  // resource path; empty: plain colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;  // kept in 0..1
    bool preserveAspect = false;
    // Canvas units per sprite pixel of a sliced border.
    float borderScale = 1.0f;

    void SetFillAmount(float fill);
    // A picture made at run time (a car icon from a texture) instead of the sprite path.
    void SetTexture(std::shared_ptr<Texture2D> texture);
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

    void Populate(DrawList& out, float alpha) override;

private:
    std::shared_ptr<Texture2D> texture_;
};

// Base of the controls: interactability (also through the canvas groups above), the colour states of its target
// graphic, keyboard and pad focus, and the pointer events that code may listen to.
class Selectable : public Behaviour {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1.0f};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
    Color disabledColor{0.55f, 0.55f, 0.55f, 0.6f};
    // Takes part in keyboard and pad navigation.
    bool navigable = true;

    // Pointer events on this control (the layout editor and hold buttons listen from code).
    Event<> onPointerDown;
    Event<> onPointerUp;
    Event<> onPointerExit;

    // interactable, and no canvas group above forbids it.
    bool IsInteractable() const;
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool selected() const;

    // Pointer and navigation events (called by the event system; tests call them too).
    virtual void OnPointerDown(const PointerEvent& e);
    virtual void OnPointerUp(const PointerEvent& e);
    virtual void OnPointerEnter(const PointerEvent& e);
    virtual void OnPointerExit(const PointerEvent& e);
    virtual void OnPointerClick(const PointerEvent& /*e*/) {}
    // Drag: return false from WantsDrag to let the drag go to a scroll view above.
    virtual bool WantsDrag() const { return false; }
    virtual void OnDrag(const PointerEvent& /*e*/) {}
    // Enter or the pad's A on the focused control.
    virtual void OnSubmit() {}
    // A navigation move on the focused control; return true when the control used it (a slider moves).
    virtual bool OnMove(int /*dx*/, int /*dy*/) { return false; }
    // While true, navigation and submit go to the control (a text field being edited).
    virtual bool CapturesKeyboard() const { return false; }

    // Tint of the target graphic for the current state.
    void UpdateTint();

    void OnEnable() override;
    void OnDisable() override;

protected:
    bool hovered_ = false;
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    std::vector<HandlerCall> onClick;
    // Code listeners, after the bound calls.
    Event<> clicked;
    // A click on the button (input or tests). Returns whether it was taken.
    bool Click();
    void Press() { Click(); }  // the handler "Click" of content bindings
    void OnPointerClick(const PointerEvent& /*e*/) override { Click(); }
    void OnSubmit() override { Click(); }
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    bool isOn = true;
    Ref<Graphic> graphic;  // shown while on (the check mark)
    Ref<ToggleGroup> group;
    std::vector<HandlerCall> onValueChanged;  // dynamic calls get the new value
    Event<bool> valueChanged;

    // Sets the value; runs the calls when it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;
    void OnCreate() override;

private:
    void Apply(bool on, bool notify);
};

// Toggles of a group: at most one is on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
};

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight = 0, BottomToTop = 1 };

    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> fillRect;    // stretched from the start to the value
    Ref<RectTransform> handleRect;  // placed at the value
    std::vector<HandlerCall> onValueChanged;  // dynamic calls get the new value
    Event<float> valueChanged;

    // Sets the value (clamped, rounded for whole numbers); runs the calls when it changed.
    void SetValue(float v);
    // Sets the value without running the calls (screens showing a stored setting).
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(const PointerEvent& e) override;
    bool WantsDrag() const override { return true; }
    void OnDrag(const PointerEvent& e) override;
    bool OnMove(int dx, int dy) override;
    // Places the fill and the handle (run by the layout pass).
    void UpdateVisuals();

private:
    void SetFromPointer(Vector2 screenPoint);
};

// A clipped view over a larger content rectangle, moved by dragging, the mouse wheel and inertia.
class ScrollRect : public Behaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // its own rectangle when none
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the speed left after one second
    float scrollSensitivity = 40.0f;  // canvas units per wheel step
    Vector2 velocity{0.0f, 0.0f};     // canvas units per second

    // 0 bottom (left) .. 1 top (right); 1 when the content fits.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v);
    void StopMovement() { velocity = Vector2(0.0f, 0.0f); }

    void BeginDrag(Vector2 screenPoint);
    void Drag(Vector2 screenPoint);
    void EndDrag();
    void Scroll(Vector2 wheel);
    bool dragging() const { return dragging_; }

    // Inertia and the limits (real time, so lists move in a paused match too).
    void OnLateUpdate() override;

private:
    RectTransform* viewRect() const;
    // How far the content may move on each axis (0 when it fits).
    Vector2 ScrollRange() const;
    void Clamp();
    bool dragging_ = false;
    Vector2 lastPoint_{0.0f, 0.0f};
    Vector2 dragVelocity_{0.0f, 0.0f};
    double lastDragTime_ = 0.0;
};

// A line of text the player types into. While it is edited (a click on it, or Enter on it when focused) it shows
// a blinking caret and takes the keyboard: typed text goes in at the caret and replaces the selection; Left and
// Right move the caret (with Ctrl by words), Home and End to the ends, Shift with any of them selects, Backspace
// and Delete remove the selection or one character (with Ctrl a word), Ctrl+A selects everything, Ctrl+C, Ctrl+X
// and Ctrl+V copy, cut and paste. The mouse places the caret, a drag selects, a double click selects a word and
// Shift+click selects up to the click. Held keys repeat. Enter, Escape or a click elsewhere ends the edit.
class InputField : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;  // shown while the text is empty
    std::string text;
    int characterLimit = 0;    // in characters (code points); 0: none
    Color caretColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color selectionColor{0.38f, 0.6f, 1.0f, 0.55f};
    float caretWidth = 2.0f;        // canvas units
    float caretBlinkRate = 1.0f;    // blinks a second; 0: steady
    std::vector<HandlerCall> onValueChanged;  // dynamic calls get the text, on every edit
    std::vector<HandlerCall> onEndEdit;
    Event<const std::string&> valueChanged;

    // Sets the text (cut to the limit); runs the calls when it changed. The caret goes to the end.
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return editing_; }
    void ActivateInputField();
    void DeactivateInputField();

    // The caret and the other end of the selection, in code points (equal: nothing selected).
    int caretPosition() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    // Moves the caret (clamped to the text); with `extend` the selection grows from where it started.
    void MoveCaret(int position, bool extend);
    void SelectAll();
    bool hasSelection() const { return caret_ != anchor_; }
    std::string selectedText() const;
    // Puts text in at the caret in place of the selection, as typing does (cut to the limit); runs the calls.
    void Insert(const std::string& t);

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    bool WantsDrag() const override { return editing_; }
    void OnDrag(const PointerEvent& e) override;
    void OnSubmit() override;
    bool CapturesKeyboard() const override { return editing_; }
    // Takes the text typed this frame ('\b' removes, '\n' ends the edit; called by the event system while
    // editing).
    void ProcessTyping(const std::string& typed);
    // The editing keys of this frame (called by the event system while editing, before the typed text).
    void ProcessKeys();
    // Keeps the shown text and the placeholder in step (run by the layout pass).
    void UpdateVisuals();
    // Whether the blinking caret is lit now.
    bool caretVisible() const;

private:
    int Count() const;
    int IndexAtScreen(Vector2 screenPoint) const;
    void Replace(int from, int to, const std::vector<std::uint32_t>& with);
    void Apply(const std::vector<std::uint32_t>& cps, int caret);
    void Changed();
    bool editing_ = false;
    int caret_ = 0, anchor_ = 0;
    double blinkStart_ = 0.0;
    // Held editing keys repeat after a delay.
    int heldKey_ = -1;
    double nextRepeat_ = 0.0;
    // Double clicks select a word.
    double lastDown_ = -1.0;
    Vector2 lastDownAt_{0.0f, 0.0f};
};

// A button that opens a list of options; picking one sets `value`. The list is made from `template_` (an
// inactive node holding an item with a Toggle, whose `itemText` and `itemImage` show the option) and drawn over
// everything else of the canvas until it is closed.
class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::string image;
    };
    Ref<RectTransform> template_;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    Ref<Text> itemText;
    Ref<Image> itemImage;
    std::vector<OptionData> options;
    int value = 0;
    std::vector<HandlerCall> onValueChanged;  // dynamic calls get the new index
    Event<int> valueChanged;

    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void ClearOptions() { options.clear(); RefreshShownValue(); }
    void AddOptions(const std::vector<OptionData>& more);
    void RefreshShownValue();
    void Show();
    void Hide();
    bool expanded() const { return list_.get() != nullptr; }
    // The open list's items (empty while closed), for tests.
    std::vector<Toggle*> items() const;

    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;
    void OnStart() override { RefreshShownValue(); }
    void OnDisable() override;

private:
    Ref<GameObject> list_;
};

}  // namespace engine::ui
