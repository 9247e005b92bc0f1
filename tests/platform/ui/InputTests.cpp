// The controls worked through the scripted input back-end and the real event system.
#include "UiTestSupport.h"

namespace uitest {
namespace {

// These tests build small interfaces under root(), work them by scripted mouse, touch, keys and
// pad, and check both the controls' state and the calls they made. Input is seen when a frame is
// stepped, so a press, a move and a release that must count as separate events each get their own
// frame. Listeners write into local counters and lists, which the checks then compare. Positions
// are in screen pixels with y upward, and a box placed at {0, 0} is centred on {640, 360}.
class UiInput : public UiFixture {};

TEST_F(UiInput, ClickNeedsPressAndReleaseOverTheSameButton) {
    int clicks = 0;
    auto* rt = Box(root(), "Play", {0, 0}, {200, 60});
    Button* b = AddButton(rt, &clicks);
    ClickAt(Centre(rt));
    EXPECT_EQ(clicks, 1);
    // Pressed on the button, released elsewhere: no click; the button saw the pointer leave.
    int exits = 0;
    b->onPointerExit.Add([&] { ++exits; });
    script().MoveMouse(Centre(rt));
    script().PressMouse(0);
    // The press gets its own frame over the button, so the button is held before the pointer
    // leaves it.
    StepFrames(1);
    EXPECT_TRUE(b->pressed());
    script().MoveMouse({10, 10});
    StepFrames(1);
    script().ReleaseMouse(0);
    StepFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_GE(exits, 1);
    EXPECT_FALSE(b->pressed());
    // Not interactable: nothing.
    b->interactable = false;
    // The same click that counted at the start of the test now leaves the count at 1.
    ClickAt(Centre(rt));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInput, TopMostControlTakesTheClickAndRawTouchesStayForGameCode) {
    int below = 0, above = 0;
    auto* a = Box(root(), "Below", {0, 0}, {300, 300});
    AddButton(a, &below);
    auto* b = Box(root(), "Above", {0, 0}, {100, 100});  // a later sibling is drawn over the earlier
    AddButton(b, &above);
    // The screen centre lies inside both boxes, so the drawing order alone decides which button
    // gets the touch.
    script().BeginTouch(5, {640, 360});
    StepFrames(1);
    EXPECT_EQ(Input::touchCount(), 1) << "the interface does not consume touches";
    script().EndTouch(5, {640, 360});
    StepFrames(1);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    // x = 520 is left of the upper box, which spans 590 to 690, but still inside the lower one,
    // which spans 490 to 790.
    ClickAt({640 - 120, 360});
    EXPECT_EQ(below, 1);
}

TEST_F(UiInput, NonInteractableGroupTriggersNothingAndSwallowsNothing) {
    int below = 0, inside = 0;
    auto* back = Box(root(), "Back", {0, 0}, {400, 400});
    AddButton(back, &below);
    auto* panel = Box(root(), "Fading panel", {0, 0}, {300, 300});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    AddImage(panel, Color(0, 0, 0, 0.8f));
    auto* btn = Box(panel->transform(), "Inside", {0, 0}, {100, 100});
    AddButton(btn, &inside);
    // The switch sits on the panel, yet it also has to reach the button inside it and the panel's
    // own image; if either still took the pointer, the click would not get through to the button
    // behind.
    group->interactable = false;
    ClickAt({640, 360});
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(below, 1) << "the click reaches what lies under the blocked panel";
    // The same click again, to show that the group's flag alone made the difference.
    group->interactable = true;
    ClickAt({640, 360});
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(UiInput, SliderFollowsADragAndFiresOnlyOnChange) {
    auto* rt = Box(root(), "Slider", {0, 0}, {400, 30});
    AddImage(rt, Color(0.1f, 0.1f, 0.1f, 1));
    auto* s = rt->gameObject()->AddComponent<Slider>();
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    // The fill starts with no width: both its anchors sit at the left edge. The slider has to
    // stretch it to follow the value.
    auto* fill = Node(rt->transform(), "Fill", {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
    AddImage(fill);
    s->fillRect = Ref<RectTransform>(fill);
    std::vector<float> seen;
    s->valueChanged.Add([&](float v) { seen.push_back(v); });
    const float left = 640 - 200;
    script().MoveMouse({left + 40, 360});  // 10%
    script().PressMouse(0);
    StepFrames(1);
    // The press alone sets the value, before any drag: 40 of 400 pixels is 10 % of the range 0 to
    // 10.
    EXPECT_EQ(s->value, 1);
    script().MoveMouse({left + 300, 360});  // 75% -> 7.5 -> 8
    StepFrames(1);
    script().MoveMouse({left + 500, 360});  // past the end
    StepFrames(1);
    script().ReleaseMouse(0);
    StepFrames(1);
    EXPECT_EQ(s->value, 10);
    // One call per new value. Going past the end clamps to 10, and the release, which changes
    // nothing, adds no entry.
    EXPECT_EQ(seen, (std::vector<float>{1, 8, 10}));
    // The layout has to be brought up to date before the fill's rectangle is measured; at the
    // maximum it spans the slider's full 400.
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(fill->WorldRect().width, 400, 0.01f);
    s->SetValueWithoutNotify(5);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UiInput, ScrollViewDragsClampsAndCoastsWithInertia) {
    auto* view = Box(root(), "View", {0, 0}, {300, 200});
    AddImage(view, Color(0.1f, 0.1f, 0.1f, 1));
    view->gameObject()->AddComponent<RectMask>();
    auto* sr = view->gameObject()->AddComponent<ScrollRect>();
    // Anchored and pivoted at its top edge, so y = 0 shows the top and a growing y scrolls down.
    // With 1000 of content in a view 200 high, the range is 800.
    auto* content = Node(view->transform(), "Content", {0, 1}, {1, 1}, {0, 0}, {0, 1000}, {0.5f, 1});
    sr->content = Ref<RectTransform>(content);
    int clicks = 0;
    auto* row = Node(content->transform(), "Row", {0, 1}, {1, 1}, {0, -50}, {0, 60});
    AddButton(row, &clicks);
    StepFrames(1);
    // 1 is the top and 0 the bottom.
    EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 1.0f);
    // Drag up by 100 px over a few frames: the content follows and the row under the finger is not clicked.
    Vector2 p = Centre(row);
    script().BeginTouch(3, p);
    StepFrames(1);
    // Small steps of 20 pixels a frame, five in all, make this a drag with a speed that can carry
    // over into the coasting.
    for (int i = 1; i <= 5; ++i) {
        script().MoveTouch(3, p + Vector2(0, 20.0f * i));
        StepFrames(1);
    }
    EXPECT_NEAR(content->anchoredPosition.y, 100, 0.5f);
    script().EndTouch(3, p + Vector2(0, 100));
    StepFrames(1);
    // The finger went down on the row and came up after a drag, so the scroll view has taken the
    // press away from the button.
    EXPECT_EQ(clicks, 0);
    // Kept from just after the release, so the next check measures the coasting alone and not the
    // drag.
    const float released = content->anchoredPosition.y;
    EXPECT_GT(sr->velocity.y, 100.0f);
    StepFrames(30);
    EXPECT_GT(content->anchoredPosition.y, released + 20) << "it coasts on";
    StepFrames(240);
    // Compared exactly: the speed has to be set to zero in the end, not merely shrink towards it.
    EXPECT_EQ(sr->velocity.y, 0.0f) << "and comes to rest";
    // It never scrolls past the end.
    sr->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->anchoredPosition.y, 800, 0.5f);
    // The wheel acts on what lies under the pointer, so the mouse is put over the view first.
    script().MoveMouse(Centre(view));
    script().Scroll({0, -5});
    StepFrames(1);
    // Already at the end, so five notches further down are held at 800.
    EXPECT_NEAR(content->anchoredPosition.y, 800, 0.5f);
    script().Scroll({0, 2});
    StepFrames(1);
    EXPECT_NEAR(content->anchoredPosition.y, 800 - 2 * sr->scrollSensitivity, 0.5f);
}

TEST_F(UiInput, TypingIntoAFieldKeepsTheLimitAndEndsOnEnter) {
    auto* rt = Box(root(), "Name", {0, 0}, {300, 40});
    AddImage(rt);
    auto* f = rt->gameObject()->AddComponent<InputField>();
    auto* textRt = Node(rt->transform(), "Text", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    f->textComponent = Ref<Text>(AddText(textRt, "", 18, TextAnchor::MiddleLeft));
    f->characterLimit = 5;
    std::vector<std::string> changes, ends;
    f->valueChanged.Add([&](const std::string& s) { changes.push_back(s); });
    f->onEndEdit.clear();
    ClickAt(Centre(rt));
    ASSERT_TRUE(f->isFocused());
    // Five characters but six bytes, since "ë" takes two in UTF-8: the text fits the limit of 5
    // because characters are counted.
    script().TypeText("Zoë R");
    StepFrames(1);
    script().TypeText("acer");  // over the limit
    StepFrames(1);
    EXPECT_EQ(f->text, "Zoë R");
    // Typed backspaces edit as well: the two remove "R" and the space, and "x" then follows "Zoë".
    script().TypeText("\b\bx");
    StepFrames(1);
    EXPECT_EQ(f->text, "Zoëx");
    // Enter arrives both as a key and as a typed line break, as from a real keyboard. The edit
    // must end without the break getting into the text.
    script().PressKey(KeyCode::Return);
    script().TypeText("\n");
    StepFrames(1);
    EXPECT_FALSE(f->isFocused());
    // The refused "acer" reports nothing, and the two backspaces and the "x" of one frame are
    // reported together as one change.
    EXPECT_EQ(changes, (std::vector<std::string>{"Zoë R", "Zoëx"}));
    // Set from code: cut to the limit, line breaks dropped.
    f->SetTextWithoutNotify("ab\ncdefgh");
    // The break goes first and the cut comes after: "abcdefgh" becomes "abcde".
    EXPECT_EQ(f->text, "abcde");
}

TEST_F(UiInput, DropdownOpensAListAndPicksAnOption) {
    auto* rt = Box(root(), "Region", {0, 0}, {200, 40});
    AddImage(rt);
    auto* d = rt->gameObject()->AddComponent<Dropdown>();
    auto* cap = Node(rt->transform(), "Caption", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    d->captionText = Ref<Text>(AddText(cap, ""));
    // The list template: under the dropdown, inactive, a column of items.
    auto* tmpl = Node(rt->transform(), "Template", {0, 0}, {1, 0}, {0, 0}, {0, 120}, {0.5f, 1});
    AddImage(tmpl, Color(0.2f, 0.2f, 0.2f, 1));
    auto* vg = tmpl->gameObject()->AddComponent<VerticalLayoutGroup>();
    vg->childControlWidth = vg->childForceExpandWidth = true;
    // The one item that serves as the pattern: the opened list has a copy of it for each option,
    // with the option's text in the label.
    auto* item = Node(tmpl->transform(), "Item", {0, 1}, {1, 1}, {0, 0}, {0, 40});
    AddImage(item, Color(0.3f, 0.3f, 0.3f, 1));
    item->gameObject()->AddComponent<Toggle>();
    auto* itemLabel = Node(item->transform(), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    d->itemText = Ref<Text>(AddText(itemLabel, ""));
    // Switched off once its children are in place; it is a pattern and must not show or take
    // clicks itself.
    tmpl->gameObject()->SetActive(false);
    d->template_ = Ref<RectTransform>(tmpl);
    d->AddOptions({{"Europe", ""}, {"Asia", ""}, {"America", ""}});
    std::vector<int> picked;
    d->valueChanged.Add([&](int v) { picked.push_back(v); });
    StepFrames(1);
    // The first option is shown from the start, without counting as a pick.
    EXPECT_EQ(d->captionText->text, "Europe");
    ClickAt(Centre(rt));
    ASSERT_TRUE(d->expanded());
    ASSERT_EQ(d->items().size(), 3u);
    // The items were just created, so the column has to be laid out before their positions can be
    // read and clicked.
    Canvas::ForceUpdateCanvases();
    RectTransform* second = d->items()[1]->GetComponent<RectTransform>();
    EXPECT_LT(Centre(second).y, Centre(rt).y) << "the list opens below";
    ClickAt(Centre(second));
    EXPECT_FALSE(d->expanded());
    // The listener gets the option's index, counted from 0: "Asia" is 1.
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(d->captionText->text, "Asia");
    // A click outside an open list closes it and picks nothing.
    ClickAt(Centre(rt));
    ASSERT_TRUE(d->expanded());
    ClickAt({20, 700});
    // The point near the upper left corner is clear of both the dropdown and its list.
    StepFrames(1);
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(picked, std::vector<int>{1});
}

TEST_F(UiInput, KeysAndPadMoveTheFocusAndPress) {
    // A 2 x 2 grid of buttons and a slider below.
    int clicks[4] = {};
    Button* b[4];
    RectTransform* rts[4];
    // Even numbers form the left column and odd ones the right; 0 and 1 are the upper row, 2 and 3
    // the lower. Button 3, for example, sits at x = 110, y = -50.
    for (int i = 0; i < 4; ++i) {
        rts[i] = Box(root(), "B" + std::to_string(i), {(i % 2) * 220.0f - 110, (i / 2) * -100.0f + 50}, {200, 60});
        b[i] = AddButton(rts[i], &clicks[i]);
    }
    auto* srt = Box(root(), "Level", {0, -200}, {300, 30});
    AddImage(srt);
    auto* s = srt->gameObject()->AddComponent<Slider>();
    s->maxValue = 10;
    s->wholeNumbers = true;
    StepFrames(1);
    EXPECT_EQ(EventSystem::selected(), nullptr);
    Key(KeyCode::DownArrow);  // the first press shows the focus on the upper-left control
    EXPECT_EQ(EventSystem::selected(), b[0]);
    EXPECT_TRUE(EventSystem::navigationActive());
    Key(KeyCode::RightArrow);
    EXPECT_EQ(EventSystem::selected(), b[1]);
    Key(KeyCode::DownArrow);
    EXPECT_EQ(EventSystem::selected(), b[3]);
    Key(KeyCode::Return);
    EXPECT_EQ(clicks[3], 1);
    // The pad: d-pad left, A presses.
    script().ConnectPad(0);
    // The pad gets a frame to be known before its first button is pressed.
    StepFrames(1);
    script().PressPadButton(0, GamepadButton::DPadLeft);
    StepFrames(1);
    script().ReleasePadButton(0, GamepadButton::DPadLeft);
    StepFrames(1);
    EXPECT_EQ(EventSystem::selected(), b[2]);
    script().PressPadButton(0, GamepadButton::A);
    StepFrames(1);
    script().ReleasePadButton(0, GamepadButton::A);
    StepFrames(1);
    EXPECT_EQ(clicks[2], 1);
    // The stick down reaches the slider; left and right then move its value instead of the focus.
    script().SetPadAxis(0, GamepadAxis::LeftY, -1.0f);
    StepFrames(1);
    // The stick returns to the middle after one frame; left down, it would repeat the direction.
    script().SetPadAxis(0, GamepadAxis::LeftY, 0.0f);
    StepFrames(1);
    EXPECT_EQ(EventSystem::selected(), s);
    Key(KeyCode::RightArrow);
    Key(KeyCode::RightArrow);
    // With whole numbers each press moves the value by 1. The focus stays on the slider.
    EXPECT_EQ(s->value, 2);
    // Holding a direction repeats after a delay.
    script().PressKey(KeyCode::RightArrow);
    StepSeconds(1.0);
    script().ReleaseKey(KeyCode::RightArrow);
    StepFrames(1);
    // One second of holding has to bring at least four steps, from 2 to 6: one for the press and
    // the rest from repeats.
    EXPECT_GE(s->value, 6);
    // The focus passed over the two upper buttons without pressing them.
    EXPECT_EQ(clicks[0] + clicks[1], 0);
}

TEST_F(UiInput, ModalPanelScopesNavigationAndBackRunsItsCall) {
    int menu = 0, yes = 0;
    // Placed above the dialog, which ends at y = 150, so it is not covered; the panel alone keeps
    // the focus from reaching it.
    auto* m = Box(root(), "Menu button", {0, 200}, {200, 60});
    AddButton(m, &menu);
    auto* dialog = Box(root(), "Dialog", {0, 0}, {400, 300});
    AddImage(dialog, Color(0, 0, 0, 0.9f));
    auto* panel = dialog->gameObject()->AddComponent<Panel>();
    auto* y = Box(dialog->transform(), "Yes", {-80, 0}, {120, 50});
    Button* yb = AddButton(y, &yes);
    auto* n = Box(dialog->transform(), "No", {80, 0}, {120, 50});
    auto* nb = n->gameObject()->AddComponent<Button>();
    AddImage(n);
    HandlerCall back;
    // The call is bound to the method by its name, so a failed binding ends the test here instead
    // of showing up later as a missing click.
    ASSERT_TRUE(back.Bind(nb->gameObject()->GetComponent<Button>(), "Click"));
    panel->onBack.push_back(back);
    int noClicks = 0;
    nb->clicked.Add([&] { ++noClicks; });
    StepFrames(1);
    Key(KeyCode::UpArrow);
    // With nothing focused, the first direction key picks the upper left control, here the one
    // within the panel.
    EXPECT_EQ(EventSystem::selected(), yb);
    Key(KeyCode::UpArrow);
    EXPECT_EQ(EventSystem::selected(), yb) << "the menu behind the dialog is out of reach";
    Key(KeyCode::Escape);
    // Escape ran the panel's back call, which clicked "No" although the focus was on "Yes".
    EXPECT_EQ(noClicks, 1);
    dialog->gameObject()->SetActive(false);
    StepFrames(1);
    EXPECT_NE(EventSystem::selected(), yb) << "the focus leaves a closed panel";
    EXPECT_EQ(menu, 0);
}

}  // namespace
}  // namespace uitest
