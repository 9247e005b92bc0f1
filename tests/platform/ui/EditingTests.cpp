// Text fields being edited: the caret, the selection and the editing keys, worked through the scripted input.
#include "UiTestSupport.h"

#include "platform/input/Clipboard.h"
#include "platform/ui/Draw.h"

namespace uitest {
namespace {

// Each test builds one text field with MakeField, clicks it to begin editing, sends keys,
// characters or mouse moves through script(), and then reads back the text, the caret and the
// selection anchor. Scripted input takes effect when a frame is stepped: Chord and Type step
// frames themselves, while direct script() calls need a StepFrames before anything is checked.
// fieldRt_ and textRt_ are shared state that MakeField overwrites, so Centre(fieldRt_) and PlaceOf
// refer to the field built last.
class Editing : public UiFixture {
protected:
    // A field with its text node; not yet being edited.
    InputField* MakeField(const std::string& text, int limit = 0) {
        fieldRt_ = Box(root(), "Field", {0, 0}, {400, 44});
        AddImage(fieldRt_, Color(0.1f, 0.1f, 0.1f, 1));
        auto* f = fieldRt_->gameObject()->AddComponent<InputField>();
        // Anchored to the whole field and 20 narrower, so the text gets 380 of the 400 units.
        textRt_ = Node(fieldRt_->transform(), "Text", {0, 0}, {1, 1}, {0, 0}, {-20, 0});
        f->textComponent = Ref<Text>(AddText(textRt_, "", 20, TextAnchor::MiddleLeft));
        // The limit goes in before the text, so the initial text is held to it as well. A limit of
        // 0 means none: the twelve characters of "Rusty Bucket" pass whole.
        f->characterLimit = limit;
        f->SetTextWithoutNotify(text);
        StepFrames(1);
        return f;
    }
    // The screen point of the caret place before code point i, on the text's middle line.
    Vector2 PlaceOf(InputField* f, int i) {
        // CaretRect answers in the text node's own space, so the point goes through that node's
        // transform. The resulting world position serves directly as the mouse position.
        Rect r = f->textComponent->CaretRect(i);
        Vector3 p = textRt_->transform()->TransformPoint(Vector3(r.x, r.center().y, 0));
        return Vector2(p.x, p.y);
    }
    // Modifiers go down before the key and come up after it, so they are already held in the frame
    // that sees the key. The second frame runs with everything released, which lets the next Chord
    // press the same key afresh; one frame of holding is also far too short to start the key
    // repeat.
    void Chord(KeyCode k, bool shift = false, bool ctrl = false) {
        if (shift) script().PressKey(KeyCode::LeftShift);
        if (ctrl) script().PressKey(KeyCode::LeftControl);
        script().PressKey(k);
        StepFrames(1);
        script().ReleaseKey(k);
        if (shift) script().ReleaseKey(KeyCode::LeftShift);
        if (ctrl) script().ReleaseKey(KeyCode::LeftControl);
        StepFrames(1);
    }
    void Type(const std::string& s) {
        script().TypeText(s);
        StepFrames(1);
    }
    RectTransform* fieldRt_ = nullptr;
    RectTransform* textRt_ = nullptr;
};

// Positions count characters, not bytes: "Zoë" takes four bytes in UTF-8, yet the caret ends at 3.
TEST_F(Editing, KeysMoveTheCaretSelectAndEdit) {
    struct Step {
        KeyCode key;  // Count: type `typed` instead
        bool shift, ctrl;
        std::string typed;
    };
    struct Case {
        const char* what;
        // Word steps, traced on "Rusty Bucket": Ctrl+Left from 12 lands on 6, the start of
        // "Bucket", so deleting that word leaves "Rusty " with its space. Ctrl+Right from 0 stops
        // at 5, before the space.
        std::vector<Step> steps;
        std::string text;
        // The caret is the end that moves and the anchor the end that stays; they are equal when
        // nothing is selected. Shift+Home from 11 therefore gives caret 0 and anchor 11.
        int caret, anchor;
    };
    using K = KeyCode;
    auto key = [](K k, bool shift = false, bool ctrl = false) { return Step{k, shift, ctrl, ""}; };
    // K::Count marks a step that types text; the loop below sends it to Type instead of Chord.
    auto typed = [](const char* t) { return Step{K::Count, false, false, t}; };
    // Each case starts from "Rusty Bucket" just entered: everything selected.
    const Case cases[] = {
        {"typing replaces what entering selected", {typed("Zoë")}, "Zoë", 3, 3},
        {"Left without Shift collapses the selection to its start",
         {key(K::LeftArrow), typed("A")},
         "ARusty Bucket",
         1,
         1},
        {"End, two steps left, type",
         {key(K::End), key(K::LeftArrow), key(K::LeftArrow), typed("X")},
         "Rusty BuckXet",
         11,
         11},
        {"Shift+Right selects, typing replaces",
         {key(K::Home), key(K::RightArrow, true), key(K::RightArrow, true), key(K::RightArrow, true),
          key(K::RightArrow, true), key(K::RightArrow, true), typed("Dusty")},
         "Dusty Bucket",
         5,
         5},
        {"Ctrl+Shift+Left selects a word, Delete removes it",
         {key(K::End), key(K::LeftArrow, true, true), key(K::Delete)},
         "Rusty ",
         6,
         6},
        {"Ctrl+Right stops at the end of the word",
         {key(K::Home), key(K::RightArrow, false, true)},
         "Rusty Bucket",
         5,
         5},
        {"Shift+Home selects back to the start",
         {key(K::End), key(K::LeftArrow), key(K::Home, true)},
         "Rusty Bucket",
         0,
         11},
        {"Delete at the start, twice", {key(K::Home), key(K::Delete), key(K::Delete)}, "sty Bucket", 0, 0},
        {"Backspace removes the character before the caret",
         {key(K::Home), key(K::RightArrow), key(K::RightArrow), key(K::Backspace)},
         "Rsty Bucket",
         1,
         1},
        {"Ctrl+Backspace removes the word before the caret",
         {key(K::End), key(K::Backspace, false, true)},
         "Rusty ",
         6,
         6},
        {"Backspace on a selection removes just it",
         {key(K::End), key(K::LeftArrow, true), key(K::Backspace)},
         "Rusty Bucke",
         11,
         11},
        {"Ctrl+A after moving selects everything again", {key(K::Home), key(K::A, false, true)}, "Rusty Bucket", 12, 0},
        {"the caret stops at the ends",
         {key(K::Home), key(K::LeftArrow), key(K::End), key(K::RightArrow)},
         "Rusty Bucket",
         12,
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputField* f = MakeField("Rusty Bucket");
        ClickAt(Centre(fieldRt_));
        ASSERT_TRUE(f->isFocused());
        // The cases rely on this: entering the field selects all of it, so a first Left goes to 0
        // and a first typed character replaces everything.
        EXPECT_EQ(f->selectedText(), "Rusty Bucket");
        for (const Step& s : c.steps) {
            if (s.key == K::Count) Type(s.typed);
            else Chord(s.key, s.shift, s.ctrl);
        }
        EXPECT_EQ(f->text, c.text);
        EXPECT_EQ(f->textComponent->text, c.text) << "the text shows exactly what was typed";
        EXPECT_EQ(f->caretPosition(), c.caret);
        EXPECT_EQ(f->selectionAnchor(), c.anchor);
        EXPECT_TRUE(f->isFocused());
        // Every case puts its field in the same place, so the old one has to go before the next is
        // built, or two fields would lie under the same click. The text node is a child and goes
        // with it.
        Object::DestroyImmediate(fieldRt_->gameObject());
        StepFrames(1);
    }
}

TEST_F(Editing, AHeldKeyRepeatsAfterADelayAndStopsOnRelease) {
    InputField* f = MakeField("Rusty Bucket");
    ClickAt(Centre(fieldRt_));
    // End drops the selection made by the click and puts the caret at 12. Without it the first
    // Left would collapse the selection to 0 and leave no room to move.
    Chord(KeyCode::End);
    script().PressKey(KeyCode::LeftArrow);
    StepFrames(1);
    EXPECT_EQ(f->caretPosition(), 11);
    StepSeconds(0.3);
    EXPECT_EQ(f->caretPosition(), 11) << "no repeat before the delay";
    StepSeconds(0.3);  // 0.2 s of repeats at one every 0.05 s
    // Four repeats are expected in that time; the range 3 to 6 allows for where the frames fall.
    const int moved = 11 - f->caretPosition();
    EXPECT_GE(moved, 3);
    EXPECT_LE(moved, 6);
    script().ReleaseKey(KeyCode::LeftArrow);
    StepFrames(1);
    // Read after the release frame, so a last repeat in that frame does not count as movement
    // after the release.
    const int after = f->caretPosition();
    StepSeconds(0.5);
    EXPECT_EQ(f->caretPosition(), after);
    // Backspace held: the press removes one, the repeats more.
    script().PressKey(KeyCode::Backspace);
    StepFrames(1);
    EXPECT_EQ(static_cast<int>(DecodeUtf8(f->text).size()), 11);
    // The caret stands between 5 and 8 here, so there are characters enough to remove. With the
    // delay near 0.4 s, about 0.15 s of repeats remain: three more characters, from 11 down to 8.
    StepSeconds(0.55);
    script().ReleaseKey(KeyCode::Backspace);
    StepFrames(1);
    EXPECT_LE(static_cast<int>(DecodeUtf8(f->text).size()), 8);
}

TEST_F(Editing, CopyCutAndPasteKeepTheLimit) {
    InputField* f = MakeField("Kart", 8);
    std::vector<std::string> changes;
    // Added after MakeField, which sets its text without notifying, so the list holds just the
    // edits made below.
    f->valueChanged.Add([&](const std::string& s) { changes.push_back(s); });
    ClickAt(Centre(fieldRt_));
    Chord(KeyCode::C, false, true);
    EXPECT_EQ(Clipboard::Get(), "Kart");
    // Drops the selection, so the paste appends to "Kart" instead of replacing it; 4 + 4
    // characters fill the limit of 8 exactly.
    Chord(KeyCode::End);
    Chord(KeyCode::V, false, true);
    EXPECT_EQ(f->text, "KartKart");
    Chord(KeyCode::V, false, true);
    EXPECT_EQ(f->text, "KartKart") << "a full field takes no more";
    Clipboard::Set("Very long\nname");
    Chord(KeyCode::A, false, true);
    Chord(KeyCode::V, false, true);
    EXPECT_EQ(f->text, "Very lon") << "pasted text replaces the selection, without the line break, cut to the limit";
    // From the start, Ctrl+Shift+Right selects 0 to 4 and stops before the space, so the cut takes
    // "Very" and leaves " lon".
    Chord(KeyCode::Home);
    Chord(KeyCode::RightArrow, true, true);
    Chord(KeyCode::X, false, true);
    EXPECT_EQ(Clipboard::Get(), "Very");
    EXPECT_EQ(f->text, " lon");
    // One entry per real change: the copy, the paste into the full field and the caret moves
    // report nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"KartKart", "Very lon", " lon"}));
}

TEST_F(Editing, TheMousePlacesTheCaretAndSelects) {
    InputField* f = MakeField("Rusty Bucket");
    ClickAt(Centre(fieldRt_));
    ASSERT_TRUE(f->isFocused());
    // This pause, like the later ones, keeps the next press from counting as the second half of a
    // double click.
    StepSeconds(0.5);
    // A click places the caret at the nearest place between characters.
    ClickAt(PlaceOf(f, 3) + Vector2(2, 0));
    EXPECT_EQ(f->caretPosition(), 3);
    EXPECT_FALSE(f->hasSelection());
    StepSeconds(0.5);
    // A drag selects from where it went down to where it is.
    script().MoveMouse(PlaceOf(f, 1));
    script().PressMouse(0);
    // The press needs its own frame at place 1, since that is where the anchor is set before the
    // mouse moves on.
    StepFrames(1);
    script().MoveMouse(PlaceOf(f, 4));
    StepFrames(1);
    EXPECT_EQ(f->selectionAnchor(), 1);
    EXPECT_EQ(f->caretPosition(), 4);
    script().MoveMouse(PlaceOf(f, 5) + Vector2(0, 30));  // off the text, the line still counts
    StepFrames(1);
    script().ReleaseMouse(0);
    StepFrames(1);
    EXPECT_EQ(f->selectedText(), "usty");
    StepSeconds(0.5);
    // A double click selects the word under it.
    Vector2 inBucket = PlaceOf(f, 8) + (PlaceOf(f, 9) - PlaceOf(f, 8)) * 0.3f;
    // The point lies 30 % into the "c" of "Bucket". Two clicks with no pause between them make the
    // double click.
    ClickAt(inBucket);
    ClickAt(inBucket);
    EXPECT_EQ(f->selectedText(), "Bucket");
    StepSeconds(0.5);
    // Shift+click selects from the caret's other end up to the click.
    ClickAt(PlaceOf(f, 2));
    script().PressKey(KeyCode::LeftShift);
    ClickAt(PlaceOf(f, 9));
    script().ReleaseKey(KeyCode::LeftShift);
    StepFrames(1);
    // The plain click left the anchor at 2 and the shifted one moved the caret to 9, which covers
    // characters 2 to 8.
    EXPECT_EQ(f->selectedText(), "sty Buc");
    // A press anywhere else ends the edit.
    ClickAt({20, 20});
    EXPECT_FALSE(f->isFocused());
    EXPECT_FALSE(f->hasSelection());
    EXPECT_EQ(f->text, "Rusty Bucket");
}

TEST_F(Editing, SelectionIsDrawnBehindTheGlyphsAndTheCaretOverThem) {
    InputField* f = MakeField("Rusty Bucket");
    // A colour nothing else here uses, so that find can pick out the caret's quad.
    f->caretColor = Color(1, 0, 1, 1);
    f->caretBlinkRate = 0;  // steady, for the picture
    ClickAt(Centre(fieldRt_));
    Chord(KeyCode::Home);
    for (int i = 0; i < 5; ++i) Chord(KeyCode::RightArrow, true);
    // Gives the index of the first quad of exactly this colour, or -1. Quads are painted in list
    // order, so a lower index lies further back.
    auto find = [](const DrawList& l, const Color& c) {
        for (size_t i = 0; i < l.quads.size(); ++i)
            if (l.quads[i].color == c) return static_cast<int>(i);
        return -1;
    };
    DrawList list;
    EventSystem::BuildDrawList(list);
    const int sel = find(list, f->selectionColor), caret = find(list, f->caretColor);
    ASSERT_GE(sel, 0) << "the selection is drawn";
    ASSERT_GE(caret, 0) << "the caret is drawn";
    // The selection box spans the caret places of its ends; glyph quads (white) lie between it and the caret.
    const DrawQuad& s = list.quads[static_cast<size_t>(sel)];
    EXPECT_NEAR(s.corners[0].x, PlaceOf(f, 0).x, 1.5f);
    EXPECT_NEAR(s.corners[2].x, PlaceOf(f, 5).x, 1.5f);
    int glyphsBetween = 0;
    for (int i = sel + 1; i < caret; ++i)
        if (list.quads[static_cast<size_t>(i)].color == Color(1, 1, 1, 1)) ++glyphsBetween;
    // "Rusty Bucket" has eleven visible letters, the space aside.
    EXPECT_GE(glyphsBetween, 10);
    EXPECT_NEAR(list.quads[static_cast<size_t>(caret)].corners[0].x, PlaceOf(f, 5).x, 1.5f);
    // No selection: no box; not editing: no caret either.
    Chord(KeyCode::End);
    // The list is reused; quads left from the last picture would make find report a selection that
    // is gone.
    list.Clear();
    EventSystem::BuildDrawList(list);
    EXPECT_LT(find(list, f->selectionColor), 0);
    EXPECT_GE(find(list, f->caretColor), 0);
    Chord(KeyCode::Escape);
    EXPECT_FALSE(f->isFocused());
    list.Clear();
    EventSystem::BuildDrawList(list);
    EXPECT_LT(find(list, f->caretColor), 0);
}

}  // namespace
}  // namespace uitest
