// Graphics quality (levels, frame rate, resolution, reflection, control refresh) and the money account.
#include "CoreFixture.h"

#include "core/Serialization.h"
#include "match/MobileControls.h"
#include "match/SteeringWheel.h"
#include "platform/render/QualitySettings.h"
#include "world/PlanarReflection.h"

#include <climits>

namespace {

using coretest::CoreFixture;

// Checks how a stored integer turns into display settings and how the money total moves, both
// through the Utility root object. The graphics tests write "Graphics" to the save store, call
// ApplyGraphicsQuality and read the outcome from a recording display installed in place of the
// real one. The money tests set a starting total with Serialization::SetMoney, call the static
// Utility functions and count onMoneyChanged events. Both fixtures run CoreFixture::SetUp first
// and only then ask for the root.
class GraphicsQualityTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        display = std::make_shared<RecordingDisplaySettings>();
        display->resolution = {1281, 721, 60};
        // Has to be installed before Utility::I(), since the root takes originalRes from the
        // current display; the assertion below checks that it saw this one.
        DisplaySettings::Install(display);
        root = Utility::I();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use root
        // without checking it again.
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->originalRes, (ScreenResolution{1281, 721, 60}));
        controls = engine::GameObject::Create("Controls")->AddComponent<MobileControls>();
    }
    void Apply(int stored) {
        Save::Write("Graphics", stored);
        root->ApplyGraphicsQuality();
    }
    std::shared_ptr<RecordingDisplaySettings> display;
    Utility* root = nullptr;
    MobileControls* controls = nullptr;
};

TEST_F(GraphicsQualityTest, EachLevelSetsItsPlatformLevelFrameRateAndResolution) {
    struct Case { int stored; const char* level; int fps; int width, height; };
    // UltraLow comes first because it shrinks the display; the Low row after it then shows that
    // 1281 x 721 is put back. Each stored value differs from the one before, as a repeated value
    // would only refresh the controls.
    const Case cases[] = {
        {3, "UltraLow", 30, 640, 360},
        {0, "Low", 30, 1281, 721},
        {1, "Medium", 60, 1281, 721},
        {2, "High", 60, 1281, 721},
        {7, "Medium", 60, 1281, 721},  // unknown values select "Medium" but stay stored as they are
    };
    for (const auto& c : cases) {
        // Sets the opposite of what is expected below, so vsync 0 and full screen must come from
        // this Apply and not from the previous row.
        display->vSyncCount = 1;
        display->fullScreen = false;
        Apply(c.stored);
        EXPECT_EQ(display->levelNames[static_cast<std::size_t>(display->qualityLevel)], c.level) << c.stored;
        EXPECT_EQ(static_cast<int>(root->graphicsQuality), c.stored);
        EXPECT_EQ(display->vSyncCount, 0) << c.stored;
        EXPECT_EQ(display->targetFrameRate, c.fps) << c.stored;
        EXPECT_EQ(display->resolution.width, c.width) << c.stored;
        EXPECT_EQ(display->resolution.height, c.height) << c.stored;
        EXPECT_TRUE(display->fullScreen) << c.stored;
    }
}

TEST_F(GraphicsQualityTest, SameValueTwiceOnlyRefreshesTheControls) {
    auto* wheel = engine::GameObject::Create("Wheel")->AddComponent<SteeringWheel>();
    controls->steeringControls[2].wheel = wheel;
    Apply(2);
    // Counted after the first Apply, so the comparison below covers the second one alone.
    const int levels = display->qualityChanges, resolutions = display->resolutionChanges;
    // No level uses 12, so finding it unchanged shows that the second call left the frame rate
    // alone.
    display->targetFrameRate = 12;
    wheel->screenRect = engine::Rect(30, 40, 60, 50);
    Apply(2);
    EXPECT_EQ(display->qualityChanges, levels);
    EXPECT_EQ(display->resolutionChanges, resolutions);
    EXPECT_EQ(display->targetFrameRate, 12);
    // The refresh lays the wheel out again from its new rectangle.
    EXPECT_FLOAT_EQ(wheel->wheelPosition.x, 30.0f);
    EXPECT_FLOAT_EQ(wheel->wheelPosition.width, 60.0f);
    EXPECT_FLOAT_EQ(wheel->wheelPosition.height, 50.0f);
}

TEST_F(GraphicsQualityTest, NoPlatformLevelOfThatNameSelectsNothing) {
    // Value 0 looks for a level called "Low", which is not in this list. The lookup selects
    // nothing, yet the rest of the change goes on and still sets 30 frames.
    display->levelNames = {"Fast", "Pretty"};
    display->qualityLevel = 1;
    Apply(0);
    EXPECT_EQ(display->qualityChanges, 0);
    EXPECT_EQ(display->targetFrameRate, 30);
}

TEST_F(GraphicsQualityTest, FirstFrameAppliesTheStoredQuality) {
    // Written after SetUp has made the root, so creation cannot have read it; the first frame has
    // to pick it up.
    Save::Write("Graphics", 3);
    Step();  // the root's first frame
    EXPECT_EQ(root->graphicsQuality, Utility::GraphicsQuality::UltraLow);
    EXPECT_EQ(display->resolution.width, 640);
    EXPECT_EQ(display->targetFrameRate, 30);
}

TEST_F(GraphicsQualityTest, ReflectionFollowsTheQualityOnlyInTheMainMenu) {
    auto* reflection = engine::GameObject::Create("Floor")->AddComponent<PlanarReflection>();
    Apply(0);
    EXPECT_TRUE(reflection->enabled()) << "outside the main menu the reflection is left alone";

    engine::SceneManager::LoadScene("MainMenu");
    Step();
    ASSERT_EQ(Utility::GetSceneIndex(), 1);
    // Made anew in the loaded scene; the earlier pointer belongs to the scene that was left.
    reflection = engine::GameObject::Create("Floor")->AddComponent<PlanarReflection>();
    Apply(2);
    EXPECT_TRUE(reflection->enabled());
    Apply(0);
    EXPECT_FALSE(reflection->enabled());
    Apply(3);
    EXPECT_FALSE(reflection->enabled());
    Apply(1);
    EXPECT_TRUE(reflection->enabled());
}

// Without a test double the levels go to the render layer by name.
TEST_F(CoreFixture, GraphicsQualityReachesTheRenderLayerByName) {
    Utility* root = Utility::I();
    ASSERT_NE(root, nullptr);
    const std::pair<int, const char*> cases[] = {{3, "UltraLow"}, {2, "High"}, {0, "Low"}, {1, "Medium"}};
    for (auto [stored, name] : cases) {
        Save::Write("Graphics", stored);
        root->ApplyGraphicsQuality();
        EXPECT_EQ(engine::QualitySettings::current().name, name);
        EXPECT_EQ(engine::QualitySettings::vSyncCount(), 0);
        // The conditional binds more loosely than ||, so this reads as (0 or 3) ? 30 : 60.
        EXPECT_EQ(engine::Loop::targetFrameRate(), stored == 0 || stored == 3 ? 30 : 60);
    }
}

// ---- money --------------------------------------------------------------------------------------------------

class MoneyTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        root = Utility::I();
        ASSERT_NE(root, nullptr);
        root->onMoneyChanged.Add([this] { ++changes; });
    }
    Utility* root = nullptr;
    int changes = 0;
};

TEST_F(MoneyTest, FreshStoreStartsWithFiftyThousand) {
    EXPECT_EQ(Utility::GetCurrentMoney(), 50000);
    EXPECT_TRUE(Utility::HasEnoughMoney(50000));
    EXPECT_FALSE(Utility::HasEnoughMoney(50001));
}

TEST_F(MoneyTest, SumsSaturateAndTheEventFiresOnlyOnChange) {
    struct Case { int start; int add; int result; bool fires; };
    // The sum is held between 0 and INT_MAX: 2147483000 + 1000 would pass the limit by 353 and
    // stops at it, and INT_MAX + INT_MIN is -1 and becomes 0. The event depends on the stored
    // total, so 0 + -1 stays 0 and fires nothing.
    const Case cases[] = {
        {2147483000, 1000, INT_MAX, true},
        {INT_MAX, 1000, INT_MAX, false},
        {50, -100, 0, true},
        {5, -10, 0, true},
        {0, -1, 0, false},
        {100, 0, 100, false},
        {0, INT_MAX, INT_MAX, true},
        {INT_MAX, INT_MIN, 0, true},
    };
    for (const auto& c : cases) {
        Serialization::SetMoney(c.start);
        // Reset after SetMoney, so an event raised by setting the start is not counted.
        changes = 0;
        Utility::AddMoney(c.add);
        EXPECT_EQ(Utility::GetCurrentMoney(), c.result) << c.start << " + " << c.add;
        EXPECT_EQ(changes, c.fires ? 1 : 0) << c.start << " + " << c.add;
        // The default -1 lies outside the allowed range, so a missing entry cannot pass for a
        // result.
        EXPECT_EQ(Save::Read("Money", -1), c.result);
    }
}

TEST_F(MoneyTest, SubtractingMoreThanTheTotalLeavesZero) {
    struct Case { int start; int cost; int result; };
    // A negative cost adds: 10 - (-5) is 15. INT_MIN has no positive int counterpart, so this row
    // fails if the cost is simply negated in int; the true result is above INT_MAX and stops
    // there.
    const Case cases[] = {{50, 100, 0}, {1000, 250, 750}, {0, INT_MAX, 0}, {10, INT_MIN, INT_MAX}, {10, -5, 15}};
    for (const auto& c : cases) {
        Serialization::SetMoney(c.start);
        Utility::SubtractMoney(c.cost);
        EXPECT_EQ(Utility::GetCurrentMoney(), c.result) << c.start << " - " << c.cost;
    }
}

TEST_F(MoneyTest, SellerTestsThenSubtracts) {
    Serialization::SetMoney(500);
    changes = 0;
    // The test is inclusive: a total equal to the price is enough, and paying it leaves exactly
    // zero.
    ASSERT_TRUE(Utility::HasEnoughMoney(500));
    Utility::SubtractMoney(500);
    EXPECT_EQ(Utility::GetCurrentMoney(), 0);
    EXPECT_FALSE(Utility::HasEnoughMoney(1));
    EXPECT_EQ(changes, 1);
}

TEST_F(MoneyTest, ListenerThatLeavesStopsHearing) {
    int other = 0;
    auto id = root->onMoneyChanged.Add([&] { ++other; });
    Utility::AddMoney(10);
    root->onMoneyChanged.Remove(id);
    Utility::AddMoney(10);
    EXPECT_EQ(other, 1);
    // The fixture's own listener hears both additions; only the removed one misses the second.
    EXPECT_EQ(changes, 2);
}

TEST_F(MoneyTest, TestBuildAddsFiveMillionOnceEvenWhenInitRunsTwice) {
    root->testBuild = true;
    // testBuild is set after the root exists, so Init is called by hand. The first run gives 50000
    // + 5000000 with one event, and the second must change nothing.
    root->Init();
    EXPECT_EQ(Utility::GetCurrentMoney(), 5050000);
    EXPECT_EQ(changes, 1);
    root->Init();
    EXPECT_EQ(Utility::GetCurrentMoney(), 5050000);
    EXPECT_EQ(changes, 1);
}

}  // namespace
