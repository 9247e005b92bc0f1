// The widget data the loading screen and the panels use, and the volume levels the scene changes mute and restore.
#include "CoreFixture.h"

#include "platform/ui/Widgets.h"

namespace {

using coretest::CoreFixture;

// Checks the widget classes and the mapping of volume levels to mixer decibels. Counter is the
// listener: its methods are registered under names, a HandlerCall binds to such a name, and the
// button or slider runs the calls in its list. The tests then compare what Counter recorded with
// the state of the widget. The volume tests set levels directly or through the save store and read
// the mixer parameters back.
class Counter : public engine::Behaviour {
public:
    int clicks = 0;
    // -1 lies outside the slider's range of 0 to 100 and so stands for "not reported".
    float last = -1.0f;
    void Click() { ++clicks; }
    void Value(float v) { last = v; }
};

}  // namespace

// Bind finds the methods by these strings, so they must match the names used in the tests.
WRK_TYPE(Counter) { t.Handler("Click", &Counter::Click).Handler("Value", &Counter::Value); }

namespace {

class WidgetsTest : public CoreFixture {};

TEST_F(WidgetsTest, ButtonClicksOnlyWhileInteractableAndShown) {
    engine::GameObject* go = engine::GameObject::Create("Button");
    auto* counter = go->AddComponent<Counter>();
    auto* button = go->AddComponent<engine::ui::Button>();
    engine::HandlerCall call;
    ASSERT_TRUE(call.Bind(counter, "Click"));
    // The same call is listed twice and both entries run, so one click counts 2.
    button->onClick = {call, call};
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(counter->clicks, 2);
    button->interactable = false;
    EXPECT_FALSE(button->Click());
    button->interactable = true;
    go->SetActive(false);
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(counter->clicks, 2);
}

TEST_F(WidgetsTest, SliderClampsRoundsAndReportsChanges) {
    engine::GameObject* go = engine::GameObject::Create("Slider");
    auto* counter = go->AddComponent<Counter>();
    auto* slider = go->AddComponent<engine::ui::Slider>();
    slider->maxValue = 100.0f;
    slider->wholeNumbers = true;
    engine::HandlerCall call;
    ASSERT_TRUE(call.Bind(counter, "Value", engine::HandlerArg{0.0f}));
    // Makes the handler receive the slider's new value instead of the bound 0.0; with the bound
    // argument the 42 row would see 0.
    call.dynamic = true;
    slider->onValueChanged = {call};
    struct Case { float in, value; bool reported; };
    // The rows build on each other: 42.2 rounds to the 42 already held and is not reported. 150 is
    // clamped to 100, -3 to 0, and 12.5 becomes 12, not 13.
    const Case cases[] = {{42.4f, 42.0f, true}, {42.2f, 42.0f, false}, {150.0f, 100.0f, true},
                          {-3.0f, 0.0f, true}, {12.5f, 12.0f, true}};
    for (const auto& c : cases) {
        counter->last = -1.0f;
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->value, c.value) << c.in;
        EXPECT_EQ(counter->last == c.value, c.reported) << c.in;
    }
    counter->last = -1.0f;
    slider->SetValueWithoutNotify(77.0f);
    EXPECT_FLOAT_EQ(slider->value, 77.0f);
    EXPECT_FLOAT_EQ(counter->last, -1.0f);
}

TEST_F(WidgetsTest, ImageFillStaysBetweenZeroAndOne) {
    auto* image = engine::GameObject::Create("Bar")->AddComponent<engine::ui::Image>();
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {0.0f, 0.0f}};
    for (auto [in, out] : cases) {
        image->SetFillAmount(in);
        EXPECT_FLOAT_EQ(image->fillAmount, out) << in;
    }
}

TEST_F(WidgetsTest, LoadingScreenTemplateHasItsBar) {
    Utility* root = Utility::I();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->loadingScreen.get(), nullptr);
    ASSERT_NE(root->imgLoadingBar.get(), nullptr);
    // The bar has to sit below the loading screen in the hierarchy, so that it is shown and hidden
    // together with it.
    EXPECT_TRUE(root->imgLoadingBar->gameObject()->transform()->IsChildOf(root->loadingScreen->transform()));
    EXPECT_NE(root->save.get(), nullptr);
    EXPECT_NE(root->ads.get(), nullptr);
    EXPECT_NE(root->data(), nullptr);
    EXPECT_FALSE(root->loadingScreenShown());
}

// ---- volume levels ------------------------------------------------------------------------------------------

class VolumeTest : public CoreFixture {};

TEST_F(VolumeTest, LevelsMapOntoTheMixerInDecibels) {
    // The level is clamped to 0 to 1 and then mapped linearly: -80 + 80 * 0.5 gives -40 dB.
    const std::pair<float, float> cases[] = {{0.0f, -80.0f}, {1.0f, 0.0f}, {0.5f, -40.0f}, {2.0f, 0.0f}, {-1.0f, -80.0f}};
    for (auto [level, db] : cases) {
        AudioManager::SetVolumeSound(level);
        EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), db) << level;
        AudioManager::SetVolumeMusic(level);
        EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolMusic"), db) << level;
    }
}

TEST_F(VolumeTest, StoredLevelsGoThroughTheCurves) {
    auto* audio = engine::GameObject::Create("Audio")->AddComponent<AudioManager>();
    // Halves the sound level only: stored 100 becomes 1.0, the curve makes it 0.5, and the mixer
    // gets -40 dB. Music keeps its default curve and reaches 0 dB.
    audio->curveSound = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f);
    Save::Write("EffectsLevel", 100);
    Save::Write("MusicLevel", 250);  // stored out of range: read as 100
    // Without an argument the level is read from the store, where it is kept as 0 to 100.
    AudioManager::SetVolumeSound();
    AudioManager::SetVolumeMusic();
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), -40.0f);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolMusic"), 0.0f);
    Save::Write("EffectsLevel", 0);
    AudioManager::SetVolumeSound();
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), -80.0f);
}

}  // namespace
