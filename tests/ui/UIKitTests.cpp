// The small screen components: counting on real time, cycling texts, fills, tabs, lists, touch gestures,
// hold buttons, the silent slider, the paste button and the panel cycler.
#include "platform/ui/UiTestSupport.h"

#include "platform/input/Clipboard.h"
#include "ui/UIButtonAxisInput.h"
#include "ui/UIImageSmoothFill.h"
#include "ui/UIList.h"
#include "ui/UIPanels.h"
#include "ui/UISlider.h"
#include "ui/UITabs.h"
#include "ui/UITextCounter.h"
#include "ui/UITextCycler.h"
#include "ui/UITouchInput.h"

namespace uitest {
namespace {

// Builds small widget trees in code, steps frames and compares the components' public fields with
// expected values. Each test makes its own nodes under the fixture's root. Touches go in through
// script(), and a frame is stepped after each change before a result is read, because the readers
// pick input up as frames run. The time scale is shared engine state, so the tests that set it to
// 0 put it back to 1 before they go on.
class UIKit : public UiFixture {};

TEST_F(UIKit, CounterCountsOnRealTimeWhilePausedAndWritesOnlyWholeSteps) {
    auto* rt = Box(root(), "Money", {0, 0}, {200, 40});
    Text* t = AddText(rt, "");
    auto* c = rt->gameObject()->AddComponent<UITextCounter>();
    c->countTimeMin = 4.0f;  // bounds 250 .. 1000 per second for a distance of 1000: 500 stays
    c->countTimeMax = 1.0f;
    c->txtPre = "$";
    c->SetTarget(0, 1000, 500.0f, false);
    // Setting a target that differs from the start writes no text by itself; the first number
    // appears once a frame has run.
    EXPECT_EQ(t->text, "");
    EXPECT_FLOAT_EQ(c->countSpeed, 500.0f);
    // With game time stopped, progress can come only from real time, which is what the next checks
    // measure.
    Time::SetTimeScale(0.0f);
    int writes = 0;
    std::string last;
    StepFrames(60);
    EXPECT_NEAR(c->val, 500.0f, 0.01f) << "one second of real time at 500 per second";
    // Two seconds in all (one frame more for the float sum of the frame times).
    for (int i = 0; i < 61; ++i) {
        // At 500 per second a 60 Hz frame adds about 8.33, so each frame passes a whole number.
        // The empty start value of last makes the first pass count as a write too.
        StepFrames(1);
        if (t->text != last) ++writes;
        last = t->text;
    }
    Time::SetTimeScale(1.0f);
    EXPECT_EQ(t->text, "$1000");
    EXPECT_EQ(c->val, 1000.0f);
    // 61 changes in 61 frames means the last frame still changed the text: after 120 frames the
    // sum lies just short of 1000, and the extra frame brings it there.
    EXPECT_EQ(writes, 61) << "every frame crossed a whole number and wrote it once";
    // Bounds: a speed below the slow bound takes the slow bound, above the fast one the fast one.
    c->SetTarget(0, 1000, 10.0f, false);
    EXPECT_FLOAT_EQ(c->countSpeed, 250.0f);
    c->SetTarget(0, 1000, 5000.0f, false);
    EXPECT_FLOAT_EQ(c->countSpeed, 1000.0f);
    // Counting from a value to itself writes the number at once, without the prefix.
    c->SetTarget(42, 42, 250.0f, false);
    EXPECT_EQ(t->text, "42");
}

TEST_F(UIKit, CyclerStartsWithTheSecondSuffixAndWraps) {
    auto* rt = Box(root(), "Searching", {0, 0}, {200, 40});
    Text* t = AddText(rt, "Searching");
    auto* c = rt->gameObject()->AddComponent<UITextCycler>();
    // The empty first entry makes the bare text part of the cycle. The first change goes to entry
    // 1, so the dot comes first and the bare text returns on the third change.
    c->add = {"", ".", ".."};
    c->delay = 0.5f;
    StepFrames(1);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        // Slightly longer than the delay of 0.5, so that exactly one change falls into each step:
        // three steps last 1.56 seconds, and a fourth change would need 2.0.
        StepSeconds(0.52);
        seen.push_back(t->text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Searching.", "Searching..", "Searching"}));
    // The new base text shows at once, without a frame. The cycle has just wrapped to the empty
    // suffix, so the next delay adds the single dot.
    c->SetDefaultText("Joining");
    EXPECT_EQ(t->text, "Joining");
    StepSeconds(0.52);
    EXPECT_EQ(t->text, "Joining.");
}

TEST_F(UIKit, SmoothFillClampsItsTargetAndEasesOnGameTime) {
    auto* rt = Box(root(), "Bar", {0, 0}, {200, 20});
    Image* img = AddImage(rt);
    img->fillAmount = 0;
    auto* f = rt->gameObject()->AddComponent<UIImageSmoothFill>();
    f->img = Ref<Image>(img);
    // The two targets outside 0 to 1 are set and read back before any frame runs, so they never
    // move the image; the easing below starts from fill 0 towards 0.8.
    f->SetTarget(1.5f);
    EXPECT_EQ(f->GetTarget(), 1.0f);
    f->SetTarget(-0.2f);
    EXPECT_EQ(f->GetTarget(), 0.0f);
    f->SetTarget(0.8f);
    StepFrames(1);
    const float one = img->fillAmount;
    // The first frame covers 5/60 of the way from 0 to 0.8, about 0.0667. This holds only because
    // fillAmount was set to 0 above.
    EXPECT_NEAR(one, 0.8f * 5.0f / 60.0f, 1e-4f);
    Time::SetTimeScale(0.0f);
    StepFrames(10);
    EXPECT_EQ(img->fillAmount, one) << "paused: the bar waits";
    Time::SetTimeScale(1.0f);
    StepSeconds(3.0);
    EXPECT_NEAR(img->fillAmount, 0.8f, 1e-3f);
}

TEST_F(UIKit, TabsToggleWithOneArgumentAndStayWithToggleOff) {
    auto* rt = Box(root(), "Tabs", {0, 0}, {200, 20});
    auto* tabs = rt->gameObject()->AddComponent<UITabs>();
    std::vector<GameObject*> objs;
    for (int i = 0; i < 3; ++i) {
        objs.push_back(GameObject::Create("Tab" + std::to_string(i), rt->transform()));
        tabs->tabs.emplace_back(objs.back());
    }
    // The field is set directly, without SetTab; the first frame then brings the objects into line
    // with it.
    tabs->currentTab = 2;
    StepFrames(1);
    EXPECT_FALSE(objs[0]->activeSelf());
    EXPECT_TRUE(objs[2]->activeSelf());
    // Tab 2 is already the current one. With false as second argument choosing it again leaves it
    // open, while the one-argument call below closes it.
    tabs->SetTab(2, false);
    EXPECT_TRUE(objs[2]->activeSelf());
    tabs->SetTab(2);
    EXPECT_FALSE(objs[2]->activeSelf());
    tabs->SetTab(0);
    EXPECT_TRUE(objs[0]->activeSelf());
    EXPECT_EQ(tabs->currentTab, 0);
    // A scene index past the end is kept inside the list instead of pointing past it.
    auto* more = Box(root(), "More", {0, 0}, {1, 1})->gameObject()->AddComponent<UITabs>();
    more->tabs = {Ref<GameObject>(objs[0]), Ref<GameObject>(objs[1])};
    // Two tabs allow the indices 0 and 1, so 2 becomes 1 on the first frame.
    more->currentTab = 2;
    StepFrames(1);
    EXPECT_EQ(more->currentTab, 1);
    more->SetTab(0);
    EXPECT_TRUE(objs[0]->activeSelf());
    more->SetTab(7);  // ignored
    EXPECT_EQ(more->currentTab, 0);
}

TEST_F(UIKit, TouchReaderResetsOnASecondFingerAndThresholdsEachAxis) {
    auto* area = Node(root(), "Area", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* r = area->gameObject()->AddComponent<UITouchInput>();
    r->rectInput = Ref<RectTransform>(area);
    // These distances decide the numbers below: a move of 3 in x stays under 5 and counts as zero,
    // a move of 20 in y passes, and a pinch change of 10 passes the limit of 2.
    r->minSwipeDistX = 5;
    r->minSwipeDistY = 5;
    r->minPinchDist = 2;
    const float dt = 1.0f / 60.0f;
    script().BeginTouch(1, {400, 300});
    StepFrames(1);
    // A frame in which the number of fingers changes gives no input, so a new finger cannot cause
    // a jump.
    EXPECT_EQ(r->input, Vector3(0, 0, 0));
    script().MoveTouch(1, {403, 320});  // x under its threshold, y over
    StepFrames(1);
    StepFrames(1);  // count change settled; the next move is measured
    // From (403, 320) to (406, 340) is again 3 across and 20 up. The result is scaled by the frame
    // time, so y becomes 20/60, about 0.333, and x stays 0.
    script().MoveTouch(1, {406, 340});
    StepFrames(1);
    EXPECT_NEAR(r->input.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r->input.y, 20 * dt, 1e-5f);
    // A second finger: the first frame with two returns zero, later frames the pinch.
    script().BeginTouch(2, {606, 340});
    StepFrames(1);
    EXPECT_EQ(r->input, Vector3(0, 0, 0));
    script().MoveTouch(2, {590, 340});
    StepFrames(1);
    EXPECT_EQ(r->input, Vector3(0, 0, 0)) << "the first moving frame only stores the distance";
    // The first finger rests at (406, 340), so the distance goes from 200 to 184 and now to 174.
    // The last step of 10 gives z = 10/60; fingers that close in give a positive value.
    script().MoveTouch(2, {580, 340});
    StepFrames(1);
    EXPECT_NEAR(r->input.z, 10 * dt, 1e-5f);
    // A blocker that is shown takes its touches out.
    auto* block = Node(root(), "Block", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    r->rectsInputBlock.emplace_back(block);
    // This move would have been another pinch of 10, so the zero below comes from the blocker.
    // With both touches taken out the reader is also back to a finger count of 0.
    script().MoveTouch(2, {570, 340});
    StepFrames(1);
    EXPECT_EQ(r->input, Vector3(0, 0, 0));
    EXPECT_EQ(r->oldCount, 0);
}

TEST_F(UIKit, PanelCyclerAdvancesOnEveryToggleChange) {
    auto* rt = Box(root(), "Switch", {0, 0}, {60, 60});
    AddImage(rt);
    auto* toggle = rt->gameObject()->AddComponent<Toggle>();
    auto* sw = rt->gameObject()->AddComponent<SwitchPanels>();
    std::vector<GameObject*> panels;
    for (int i = 0; i < 3; ++i) {
        panels.push_back(GameObject::Create("P" + std::to_string(i), root()));
        sw->Panels.emplace_back(panels.back());
    }
    std::vector<int> seen;
    // Four clicks on three panels show the wrap: 1, 2, 0, 1. The toggle goes alternately off and
    // on, so both directions must advance the panel.
    for (int i = 0; i < 4; ++i) {
        ClickAt(Centre(rt));
        seen.push_back(sw->activePanel);
        // Checks all the panels after each click: the active one is shown and the other two are
        // hidden.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(panels[static_cast<size_t>(k)]->activeSelf(), k == sw->activePanel);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_TRUE(toggle->isOn) << "four changes: on again";
    sw->Panels.clear();
    sw->OnToggleClick(true);  // no panels: nothing to cycle
    EXPECT_EQ(sw->activePanel, 1);
}

TEST_F(UIKit, ListRowsFillWhatTheRecordHolds) {
    auto* list = Node(root(), "List", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    list->gameObject()->AddComponent<VerticalLayoutGroup>();
    auto* ui = list->gameObject()->AddComponent<UIList>();
    auto* rowRt = Box(list->transform(), "Row", {0, 0}, {300, 40});
    auto* row = rowRt->gameObject()->AddComponent<UIListElement>();
    Text* a = AddText(Box(rowRt->transform(), "A", {0, 0}, {100, 40}), "a");
    Text* b = AddText(Box(rowRt->transform(), "B", {0, 0}, {100, 40}), "b");
    row->texts = {Ref<Text>(a), Ref<Text>(b)};
    // The template is a live row in the scene and not an asset; the component hides it on the
    // first frame, so that only the filled copies show.
    ui->prefabRanking = Ref<UIListElement>(row);
    StepFrames(1);
    EXPECT_FALSE(rowRt->gameObject()->activeSelf());
    UIList::ListElement e1;
    e1.texts = {"Rusty", "12"};
    e1.txtColor = Color(1, 0, 0, 1);
    UIList::ListElement e2;
    e2.texts = {"Only one"};  // fewer texts than the row has: the second keeps the template's
    ui->SetupRanking({e1, e2}, true);
    ASSERT_EQ(ui->rankingElements.size(), 2u);
    // The texts come in child order, so index 0 is "A" and index 1 is "B".
    auto texts = [](GameObject* go) { return go->GetComponentsInChildren<Text>(); };
    EXPECT_EQ(texts(ui->rankingElements[0].get())[1]->text, "12");
    EXPECT_EQ(texts(ui->rankingElements[0].get())[0]->color, Color(1, 0, 0, 1));
    EXPECT_EQ(texts(ui->rankingElements[1].get())[0]->text, "Only one");
    EXPECT_EQ(texts(ui->rankingElements[1].get())[1]->text, "b");
    // A handle of its own to the old row, because the list drops its entry in the next call. It
    // reads null once the object is destroyed, and a frame is stepped before that is checked.
    Ref<GameObject> first = ui->rankingElements[0];
    ui->SetupRanking({e2}, false);
    StepFrames(1);
    EXPECT_EQ(ui->rankingElements.size(), 1u);
    EXPECT_EQ(first.get(), nullptr) << "old rows are destroyed";
}

TEST_F(UIKit, HoldButtonsMakeAnAxisWhileTheyAreInteractable) {
    // The buttons are 100 wide and sit 200 to either side of the middle at x = 640. The right one
    // therefore spans 790 to 890 and the left one 390 to 490, which fixes the touch positions
    // below.
    auto make = [&](const char* name, float x) {
        auto* rt = Box(root(), name, {x, 0}, {100, 100});
        AddButton(rt, nullptr);
        return rt->gameObject()->AddComponent<UIButtonIsPressed>();
    };
    UIButtonIsPressed* left = make("Left", -200);
    UIButtonIsPressed* right = make("Right", 200);
    auto* axis = GameObject::Create("Axis", root())->AddComponent<UIButtonAxisInput>();
    axis->btnNegative = Ref<UIButtonIsPressed>(left);
    axis->btnPositive = Ref<UIButtonIsPressed>(right);
    script().BeginTouch(4, {840, 360});
    StepFrames(2);
    EXPECT_EQ(axis->input, 1.0f);
    // The finger stays down but lies past the right edge at 890. Being held is not enough; it must
    // also be over the button.
    script().MoveTouch(4, {1000, 360});  // slides off the button
    StepFrames(2);
    EXPECT_EQ(axis->input, 0.0f);
    // Finger 4 is lifted before it is used again for the left button.
    script().EndTouch(4, {1000, 360});
    StepFrames(1);
    left->button->interactable = false;
    script().BeginTouch(4, {440, 360});
    StepFrames(2);
    EXPECT_EQ(axis->input, 0.0f) << "a disabled button is not pressed";
    script().EndTouch(4, {440, 360});
    StepFrames(1);
    // Disabling this component also hides its whole game object, which the active flag shows.
    axis->SetEnabled(false);
    EXPECT_FALSE(axis->gameObject()->activeSelf());
}

TEST_F(UIKit, SilentSliderSetAndPasteButton) {
    auto* rt = Box(root(), "Slider", {0, 0}, {200, 20});
    auto* s = rt->gameObject()->AddComponent<UISlider>();
    int events = 0;
    s->valueChanged.Add([&](float) { ++events; });
    // The second argument decides whether listeners hear of the change; the value is set either
    // way.
    s->SetValue(0.5f, false);
    EXPECT_EQ(s->value, 0.5f);
    EXPECT_EQ(events, 0);
    s->SetValue(0.7f, true);
    EXPECT_EQ(events, 1);

    auto* frt = Box(root(), "Field", {0, 100}, {200, 40});
    auto* field = frt->gameObject()->AddComponent<InputField>();
    int edits = 0;
    field->valueChanged.Add([&](const std::string&) { ++edits; });
    auto* brt = Box(root(), "Paste", {0, -100}, {100, 40});
    Button* btn = AddButton(brt, nullptr);
    auto* paste = brt->gameObject()->AddComponent<UIButtonPasteFromClipboard>();
    paste->btn = Ref<Button>(btn);
    paste->inPasteInto = Ref<InputField>(field);
    Clipboard::Set("");
    // The button follows the clipboard as frames run, so a frame is needed after each Set before
    // interactable is read.
    StepFrames(1);
    EXPECT_FALSE(btn->interactable);
    Clipboard::Set("A1B2C3");
    StepFrames(1);
    EXPECT_TRUE(btn->interactable);
    paste->PasteFromClipboard();
    EXPECT_EQ(field->text, "A1B2C3");
    // Pasting fills the field without raising valueChanged, so a listener on the field does not
    // learn of the new text this way.
    EXPECT_EQ(edits, 0);
}

}  // namespace
}  // namespace uitest
