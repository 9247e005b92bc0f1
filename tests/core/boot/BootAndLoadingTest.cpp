// The boot sequence, the app root, scene changes behind the loading screen and the steps after every load.
#include "CoreFixture.h"

#include "core/LoadMainMenu.h"
#include "core/PlayerData.h"
#include "core/SceneData.h"
#include "match/GameManagerBase.h"
#include "online/MP_App.h"

#include <cmath>
#include <fstream>

namespace {

using coretest::CoreFixture;

// Runs the boot scene, the app root and scene changes frame by frame on the engine loop and checks
// the state after chosen steps. A change starts with a request that raises the loading screen and
// mutes the effects; the load then runs over some frames, and a hand-over of one second of game
// time follows before the screen goes. Many checks therefore count frames: at 60 per second, 50
// frames lie inside the hand-over and 70 lie past it. The tests work on process-wide state such as
// Utility and UtilityData, which the fixture resets before and after each test.
class BootTest : public CoreFixture {};

// Watches scene loads: how many, and the game time of the last.
struct LoadWatch {
    int loads = 0;
    std::string last;
    // Game time is never negative, so -1 means that no load has been seen yet.
    float at = -1.0f;
    engine::ListenerId id;
    LoadWatch() {
        // The listener captures this, so a watch must stay where it was built and must not be
        // copied.
        id = engine::SceneManager::sceneLoaded().Add([this](engine::Scene& s) {
            ++loads;
            last = s.name();
            at = engine::Time::time();
        });
    }
    // Without the removal, a load after the end of the test body would call into a destroyed
    // watch.
    ~LoadWatch() { engine::SceneManager::sceneLoaded().Remove(id); }
};

// Follows one boot in strict order: each Step moves the boot on by one stage, so an extra or
// missing Step here shifts every bootStep check after it.
TEST_F(BootTest, BootsIntoTheMainMenuBehindTheLoadingScreen) {
    engine::LogCapture log;
    LoadWatch watch;
    engine::SceneManager::LoadScene("Logo");
    Step();
    ASSERT_EQ(ActiveScene(), "Logo");
    auto* boot = engine::Object::FindFirstObjectOfType<LoadMainMenu>();
    ASSERT_NE(boot, nullptr);

    // One step per frame end: nothing is opened on the boot scene's first frame.
    Step();
    EXPECT_EQ(boot->bootStep, 1);
    EXPECT_TRUE(Save::initialized);
    Step();
    EXPECT_EQ(boot->bootStep, 2);
    // The Logo scene leaves the root to the menu request; the next test switches on
    // initUtilityPrefab and finds the root at this same step.
    EXPECT_EQ(engine::Object::FindFirstObjectOfType<Utility>(), nullptr) << "the root waits for the menu load";
    Step();
    EXPECT_EQ(boot->bootStep, 3);
    EXPECT_TRUE(AssetBundleLoader::I()->init);

    // loadAfter (1 s) later the main menu is requested and the app root appears.
    const float waitFrom = engine::Time::time();
    // StepUntil tests the condition before each frame, so it stops on the frame that made the
    // root. The tolerance of 2.5 frames, about 0.04 s, covers the rounding of the wait to whole
    // frames.
    ASSERT_TRUE(StepUntil([&] { return engine::Object::FindFirstObjectOfType<Utility>() != nullptr; }, 3.0));
    EXPECT_NEAR(engine::Time::time() - waitFrom, 1.0f, 2.5f * kFrame);
    Utility* root = Utility::I();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->gameObject()->name(), "Utility");
    EXPECT_TRUE(root->loadingScreenShown());
    EXPECT_TRUE(root->loadPending());
    EXPECT_EQ(AudioManager::MixerParameter("VolSounds"), -80.0f) << "sound effects are muted during the change";

    ASSERT_TRUE(StepUntil([&] { return ActiveScene() == "MainMenu"; }, 3.0));
    EXPECT_EQ(watch.last, "MainMenu");
    // A finished load and a hidden screen are separate states: loadPending is already false here
    // while the hand-over still keeps the screen up.
    EXPECT_TRUE(root->loadingScreenShown());
    EXPECT_FALSE(root->loadPending());
    EXPECT_FLOAT_EQ(root->BarFill(), 1.0f);
    // The root has to live in the persistent scene, because the change from Logo to MainMenu would
    // otherwise destroy it together with its loading screen.
    EXPECT_EQ(root->gameObject()->scene(), &engine::SceneManager::persistentScene());

    // The screen hides one second of game time after the load, not before.
    const float loadedAt = watch.at;
    ASSERT_TRUE(StepUntil([&] { return !root->loadingScreenShown(); }, 3.0));
    EXPECT_NEAR(engine::Time::time() - loadedAt, 1.0f, 2.5f * kFrame);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f) << "the stored effects level (100) is back";

    // A further second of frames gives a repeated log line or a second root time to appear.
    // Inactive objects are counted too, so a hidden duplicate would also be found.
    StepFrames(60);
    EXPECT_EQ(log.Count("OLWL: MainMenu"), 1);
    EXPECT_EQ(engine::Object::FindObjectsOfType<Utility>(engine::FindInactive::Include).size(), 1u);
    EXPECT_EQ(log.Count(UIGameServices::kSilentSignInSkipped), 0) << "never signed in before: no silent sign-in";
}

TEST_F(BootTest, InitUtilityPrefabCreatesTheRootBeforeTheMenuLoad) {
    // The scene is built by hand instead of loading Logo, so that both boot fields can be set
    // before the component's first frame.
    engine::SceneManager::CreateScene("Boot");
    auto* boot = engine::GameObject::Create("Boot")->AddComponent<LoadMainMenu>();
    boot->initUtilityPrefab = true;
    boot->loadAfter = 0.5f;
    Step();  // first frame: the boot starts, the save store opens at its end
    EXPECT_EQ(boot->bootStep, 1);
    Step();
    EXPECT_EQ(boot->bootStep, 2);
    Utility* root = engine::Object::FindFirstObjectOfType<Utility>();
    ASSERT_NE(root, nullptr);
    // A root made early has nothing to cover yet; its screen stays hidden until the menu load is
    // requested.
    EXPECT_FALSE(root->loadingScreenShown());
    EXPECT_EQ(ActiveScene(), "Boot");
    ASSERT_TRUE(StepUntil([&] { return ActiveScene() == "MainMenu"; }, 3.0));
    EXPECT_EQ(Utility::I(), root) << "the same root serves the menu";
}

// A damaged app-root template: no root, and its error is logged once however often the root is asked for.
TEST_F(BootTest, ADamagedRootTemplateIsReportedOnce) {
    const std::filesystem::path resources = tmp_ / "resources";
    std::filesystem::create_directories(resources);
    // The text breaks off inside the components array, so it cannot be parsed. Its folder goes to
    // the front of the roots so that this file is found ahead of the shipped template.
    std::ofstream(resources / "Utility.json") << R"({"name": "Utility", "components": [)";
    std::vector<std::string> roots = engine::Resources::roots();
    roots.insert(roots.begin(), resources.string());
    engine::Resources::SetRoots(roots);
    engine::LogCapture capture;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Utility::I(), nullptr);
    int lines = 0;
    // Matches on the file name alone, so the wording of the error may change without breaking the
    // count.
    for (const auto& line : capture.Lines()) lines += line.text.find("Utility.json") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(BootTest, SilentSignInOnlyAfterAnEarlierSignIn) {
    // The fixture starts with empty preferences, so the mark of an earlier sign-in must be stored
    // before the boot scene runs.
    engine::Preferences::SetString("GPSLoggedIn", "1");
    engine::LogCapture log;
    engine::SceneManager::LoadScene("Logo");
    ASSERT_TRUE(StepUntil([&] { return ActiveScene() == "MainMenu"; }, 5.0));
    // The skipped message stands for the attempt: it is logged once here and not at all in the
    // boot test, where no sign-in was stored.
    EXPECT_EQ(log.Count(UIGameServices::kSilentSignInSkipped), 1);
}

// ---- scene changes --------------------------------------------------------------------------------------------

class LoadLevelTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        root = Utility::I();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use root
        // without checking it.
        ASSERT_NE(root, nullptr);
        Step();  // the root's first frame
    }
    bool Loaded(const std::string& scene) {
        // Both conditions are needed. The name alone would be true at once when MainMenu is loaded
        // from MainMenu, and an ended load alone would also accept one that failed.
        return StepUntil([&] { return ActiveScene() == scene && !root->loadPending(); }, 5.0);
    }
    // Not owned here: the engine holds the object, and it outlives scene changes because it sits
    // in the persistent scene.
    Utility* root = nullptr;
};

TEST_F(LoadLevelTest, LoadSetsTheHandOffRecordAndLeavesTheSession) {
    engine::GameObject* session = engine::GameObject::Create("Session");
    session->AddComponent<MP_App>();
    // A paused game is the hard case: the hand-over counts game time, which stands still at scale
    // 0, so the request must put the scale back to 1.
    engine::Time::SetTimeScale(0.0f);
    UtilityData::freeDriveSceneTransition = true;
    Utility::LoadLevel("MainMenu", UtilityData::MatchType::Campaign, true);
    // No frame has run since the request, so these checks show that the record, time scale, screen
    // and session are dealt with inside the call itself.
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::Campaign);
    EXPECT_TRUE(UtilityData::playedMultiplayer);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(root->loadingScreenShown());
    EXPECT_FALSE(MP_App::IsMP()) << "every ordinary scene change leaves the session";
    ASSERT_TRUE(Loaded("MainMenu"));
    EXPECT_FALSE(UtilityData::freeDriveSceneTransition);

    // The menu request overwrites what the campaign request left behind, so an old match type does
    // not reach the next match.
    Utility::LoadMainMenu();
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::Default);
    EXPECT_FALSE(UtilityData::playedMultiplayer);
}

TEST_F(LoadLevelTest, BarFollowsTheLoadAndActivationWaitsForNinety) {
    Utility::LoadMainMenu();
    float previous = root->BarFill();
    bool sawHeld = false;
    for (int i = 0; i < 300 && root->loadPending(); ++i) {
        // Progress is read before the step: 0.9 or more with the load still pending shows that the
        // loaded scene was being held back from activation.
        if (root->async->progress() >= 0.9f) sawHeld = true;
        Step(0.02f);
        // On the frame that ends the load the bar jumps to full, which may exceed the per-frame
        // limit, so that frame is left out.
        if (!root->loadPending()) break;
        const float fill = root->BarFill();
        EXPECT_GE(fill, previous);
        // With frames of 0.02 s, 5 per second allows 0.1 per frame; the small addition absorbs
        // float rounding.
        EXPECT_LE(fill - previous, 0.1f + 1e-5f) << "at most 5 per second";
        EXPECT_LE(fill, root->async->progress() + 0.1f + 1e-5f);
        previous = fill;
    }
    EXPECT_TRUE(sawHeld);
    ASSERT_FALSE(root->loadPending());
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_FLOAT_EQ(root->BarFill(), 1.0f);
    // 20 frames of 0.02 s make 0.4 s, still inside the one-second hand-over. The 60 frames further
    // down bring the total to 1.6 s, when it is over and the bar is back at zero.
    StepFrames(20, 0.02f);  // inside the hand-over the bar stays full
    EXPECT_FLOAT_EQ(root->BarFill(), 1.0f);
    EXPECT_TRUE(root->handOverRunning());
    StepFrames(60, 0.02f);
    EXPECT_FALSE(root->handOverRunning());
    EXPECT_FLOAT_EQ(root->BarFill(), 0.0f);
}

// A gameplay scene keeps the screen awake and logs its mode; the way back to the menu lets it sleep again.
TEST_F(LoadLevelTest, GameplaySceneKeepsTheScreenAwakeAndTheMenuLetsItSleep) {
    // A copy of the resources with one demolition track scene added to the build list.
    const auto resources = tmp_ / "resources";
    std::filesystem::copy(std::string(WRK_ASSETS_DIR) + "/resources", resources,
                          std::filesystem::copy_options::recursive);
    std::ofstream(resources / "Scenes" / "Salvage.json") << R"({"objects": [
        {"name": "SceneData", "components": [{"type": "SceneData", "resetHeight": -120}]},
        {"name": "Loader", "components": [{"type": "SceneLoader"}]}]})";
    // SetRoots replaces the whole list, so the generated resources must be named again beside the
    // copy.
    engine::Resources::SetRoots({resources.string(), std::string(WRK_GENERATED_ASSETS_DIR) + "/resources"});
    // The position in this list is the scene index, which makes Salvage 2.
    engine::SceneManager::SetBuildList({"Logo", "MainMenu", "Salvage"});

    engine::LogCapture log;
    PlayerData::SetSelectedCar(5);
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    UtilityData::demoTrack = 2;
    Utility::LoadLevel("Salvage", UtilityData::MatchType::Default, true);
    ASSERT_TRUE(Loaded("Salvage"));
    EXPECT_EQ(Utility::GetSceneIndex(), 2);
    EXPECT_EQ(DisplaySettings::Current().Sleep(), DisplaySettings::SleepMode::NeverSleep);
    // The line says SP although the request passed true for playedMultiplayer: the mode comes from
    // a live session, and there is none.
    EXPECT_EQ(log.Count("OLWL: Salvage, SP, Demolition T: 2 C: 5"), 1);
    ASSERT_NE(SceneData::I(), nullptr);
    EXPECT_FLOAT_EQ(SceneData::I()->resetHeight, -120.0f);
    bool hud = false;
    for (auto* go : engine::Object::FindObjectsOfType<engine::GameObject>()) hud |= go->name() == "CanvasDemolition";
    EXPECT_TRUE(hud) << "the scene loader copied the demolition HUD";

    StepFrames(30);
    Utility::LoadMainMenu();
    ASSERT_TRUE(Loaded("MainMenu"));
    EXPECT_EQ(DisplaySettings::Current().Sleep(), DisplaySettings::SleepMode::SystemSetting);
    EXPECT_EQ(log.Count("OLWL: MainMenu"), 1);
}

// A match manager that only counts the hand-overs (no track, no cars).
class CountingManager : public GameManagerBase {
public:
    int sceneLoadedCalls = 0;
    // Empty on purpose, so that the base class's start work does not run without a track and cars.
    void OnStart() override {}
    void OnSceneLoaded() override { ++sceneLoadedCalls; }
};

TEST_F(LoadLevelTest, AfterTheLoadTheStoreIsFlushedAndTheMatchManagerToldOnce) {
    engine::GameObject* gmObject = engine::GameObject::Create("Match");
    auto* gm = gmObject->AddComponent<CountingManager>();
    // The manager must survive the scene change, or its counter would be gone before the hand-over
    // ends.
    engine::Object::DontDestroyOnLoad(gmObject);
    Save::Write("SomeKey", 3);
    ASSERT_FALSE(Save::currentStateSaved);
    Utility::LoadMainMenu();
    ASSERT_TRUE(Loaded("MainMenu"));
    EXPECT_TRUE(Save::currentStateSaved);
    EXPECT_EQ(gm->sceneLoadedCalls, 0) << "told only when the screen goes";
    // 50 frames are about 0.83 s, just short of the hand-over's end; 20 more make about 1.17 s,
    // just past it. The last 120 frames would reveal a repeated call.
    StepFrames(50);
    EXPECT_EQ(gm->sceneLoadedCalls, 0);
    StepFrames(20);
    EXPECT_EQ(gm->sceneLoadedCalls, 1);
    StepFrames(120);
    EXPECT_EQ(gm->sceneLoadedCalls, 1);
}

TEST_F(LoadLevelTest, FrameRateAfterALoadFollowsTheQuality) {
    Save::Write("Graphics", 0);  // Low
    Utility::LoadMainMenu();
    // Neither quality level uses 77, so reading 30 afterwards proves that the finished load set
    // the rate.
    DisplaySettings::Current().SetTargetFrameRate(77);
    ASSERT_TRUE(Loaded("MainMenu"));
    EXPECT_EQ(DisplaySettings::Current().TargetFrameRate(), 30);
    Save::Write("Graphics", 2);  // High
    Utility::LoadMainMenu();
    ASSERT_TRUE(Loaded("MainMenu"));
    EXPECT_EQ(DisplaySettings::Current().TargetFrameRate(), 60);
}

// A second request while a load is pending is refused: the scene loads once.
TEST_F(LoadLevelTest, SecondRequestWhileALoadIsPendingIsIgnored) {
    engine::LogCapture log;
    LoadWatch watch;
    Utility::LoadMainMenu();
    auto pending = root->async;
    Step();
    // Scene, match type and multiplayer flag all differ from the pending request, so any part of
    // the refused one that slipped through would show.
    Utility::LoadLevel("Logo", UtilityData::MatchType::Campaign, true);
    // The same handle means that no second load was started.
    EXPECT_EQ(root->async, pending);
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::Default) << "the refused request changes nothing";
    EXPECT_TRUE(log.Contains("still in progress"));
    ASSERT_TRUE(Loaded("MainMenu"));
    StepFrames(120);
    EXPECT_EQ(watch.loads, 1);
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_EQ(log.Count("OLWL: MainMenu"), 1);
    EXPECT_FALSE(root->loadingScreenShown());
}

// A request inside the one-second hand-over: the old hand-over must not hide the new load's screen.
TEST_F(LoadLevelTest, LoadDuringTheHandOverKeepsTheScreenUntilTheNewLoadIsDone) {
    engine::LogCapture log;
    LoadWatch watch;
    Utility::LoadMainMenu();
    ASSERT_TRUE(Loaded("MainMenu"));
    const float firstLoad = watch.at;
    // 30 frames are 0.5 s of the one-second hand-over.
    StepFrames(30);  // half-way through the hand-over
    ASSERT_TRUE(root->handOverRunning());
    Utility::LoadMainMenu();
    EXPECT_TRUE(root->loadPending());
    EXPECT_FALSE(root->handOverRunning());

    // Past the moment the first hand-over would have ended, and until one second after the second load, the
    // screen stays up and the effects stay muted.
    bool hiddenTooEarly = false;
    // The time limit ends the loop if the second load never comes; the assertion after it then
    // reports the failure.
    while (watch.loads < 2 && engine::Time::time() < firstLoad + 5.0f) {
        Step();
        if (!root->loadingScreenShown() || AudioManager::MixerParameter("VolSounds") != -80.0f) hiddenTooEarly = true;
    }
    ASSERT_EQ(watch.loads, 2);
    const float secondLoad = watch.at;
    while (root->loadingScreenShown() && engine::Time::time() < secondLoad + 3.0f) Step();
    EXPECT_FALSE(hiddenTooEarly);
    // The second is measured from the second load. A leftover first hand-over would have hidden
    // the screen earlier.
    EXPECT_NEAR(engine::Time::time() - secondLoad, 1.0f, 2.5f * kFrame);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f);
    EXPECT_EQ(log.Count("OLWL: MainMenu"), 2);
}

TEST_F(LoadLevelTest, UnknownSceneLeavesNoLoadingScreenBehind) {
    engine::LogCapture log;
    // Quiet mode surrounds only the call that is expected to log an error; the capture still
    // receives the text, as the last log check shows.
    engine::Log::SetQuiet(true);
    Utility::LoadLevel("NoSuchScene", UtilityData::MatchType::Default, false);
    engine::Log::SetQuiet(false);
    // Checked without a step: a name outside the build list is turned down within the call, so no
    // frame has to pass before the screen is gone.
    EXPECT_FALSE(root->loadPending());
    EXPECT_FALSE(root->loadingScreenShown());
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f);
    EXPECT_TRUE(log.Contains("NoSuchScene"));
    Utility::LoadMainMenu();  // and the next change works
    ASSERT_TRUE(Loaded("MainMenu"));
}

// A scene of the build list whose file is missing or broken never reports a load: the change is over, the screen
// goes and the sound comes back, and the next change is not refused as "still in progress".
TEST_F(LoadLevelTest, SceneThatFailsToLoadLeavesNoLoadingScreenBehind) {
    const auto resources = tmp_ / "resources";
    std::filesystem::copy(std::string(WRK_ASSETS_DIR) + "/resources", resources,
                          std::filesystem::copy_options::recursive);
    // Three ways to fail: Missing has no file, this one is not JSON, and Unbuildable is valid JSON
    // whose objects entry is a number instead of a list.
    std::ofstream(resources / "Scenes" / "Unreadable.json") << "{ not json";
    std::ofstream(resources / "Scenes" / "Unbuildable.json") << R"({"objects": 3})";
    engine::Resources::SetRoots({resources.string(), std::string(WRK_GENERATED_ASSETS_DIR) + "/resources"});
    engine::SceneManager::SetBuildList({"Logo", "MainMenu", "Missing", "Unreadable", "Unbuildable"});

    for (const char* scene : {"Missing", "Unreadable", "Unbuildable"}) {
        engine::LogCapture log;
        engine::Log::SetQuiet(true);
        Utility::LoadLevel(scene, UtilityData::MatchType::Default, false);
        // These names are in the build list, so the request is accepted and the screen goes up;
        // the failure only appears while frames run.
        EXPECT_TRUE(root->loadingScreenShown()) << scene;
        const bool over = StepUntil([&] { return !root->loadPending(); }, 3.0);
        engine::Log::SetQuiet(false);
        ASSERT_TRUE(over) << scene << ": the failed load stays pending";
        EXPECT_FALSE(root->loadingScreenShown()) << scene;
        EXPECT_FLOAT_EQ(root->BarFill(), 0.0f) << scene;
        EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f) << scene;
        EXPECT_TRUE(log.Contains("did not load")) << scene;
        EXPECT_NE(ActiveScene(), scene);

        Utility::LoadMainMenu();
        EXPECT_FALSE(log.Contains("still in progress")) << scene;
        ASSERT_TRUE(Loaded("MainMenu")) << "the next change after " << scene;
        // 70 frames let the hand-over finish, so the next name starts from a hidden screen and
        // restored sound.
        StepFrames(70);
        EXPECT_FALSE(root->loadingScreenShown());
    }
}

TEST_F(LoadLevelTest, OnlyOneRootEvenWhenAskedFromManyPlaces) {
    Utility* again = Utility::I();
    EXPECT_EQ(again, root);
    Utility::LoadMainMenu();
    ASSERT_TRUE(Loaded("MainMenu"));
    EXPECT_EQ(Utility::I(), root);
    EXPECT_EQ(engine::Object::FindObjectsOfType<Utility>(engine::FindInactive::Include).size(), 1u);
}

// ---- the log line after a load --------------------------------------------------------------------------------

class SceneLogLineTest : public CoreFixture {};

// The text is built from the scene name, its index and the current global state, so no scene has
// to be loaded. Index 0 gives an empty line and index 1 the scene name alone.
TEST_F(SceneLogLineTest, NamesTheSceneModeTrackAndCar) {
    PlayerData::SetSelectedCar(7);
    EXPECT_EQ(Utility::SceneLoadLogLine("Logo", 0), "");
    EXPECT_EQ(Utility::SceneLoadLogLine("MainMenu", 1), "OLWL: MainMenu");

    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    // The two track numbers differ so that reading the wrong one shows: demolition must print 2
    // and racing 4.
    UtilityData::demoTrack = 2;
    UtilityData::raceTrack = 4;
    EXPECT_EQ(Utility::SceneLoadLogLine("Salvage", 2), "OLWL: Salvage, SP, Demolition T: 2 C: 7");
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    EXPECT_EQ(Utility::SceneLoadLogLine("Delmare", 3), "OLWL: Delmare, SP, Racing T: 4 C: 7");

    engine::GameObject::Create("Session")->AddComponent<MP_App>();
    EXPECT_EQ(Utility::SceneLoadLogLine("Delmare", 3), "OLWL: Delmare, MP, Racing T: 4 C: 7");

    UtilityData::sceneMode = UtilityData::SceneMode::FreeDrive;
    UtilityData::freeDriveCar = 3;
    // The session from above still exists, yet FD takes the place of MP, and no track is printed.
    EXPECT_EQ(Utility::SceneLoadLogLine("WinterWorld", 5), "OLWL: WinterWorld, FD, C: 3");
    // A free-drive car of 0 means none was chosen, so the line falls back to the selected car, 7.
    UtilityData::freeDriveCar = 0;
    EXPECT_EQ(Utility::SceneLoadLogLine("WinterWorld", 5), "OLWL: WinterWorld, FD, C: 7");
}

}  // namespace

namespace {

class QuitTest : public coretest::CoreFixture {};

TEST_F(QuitTest, QuittingIsFlaggedAndNoRootIsMadeWhileClosing) {
    Utility* root = Utility::I();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(Utility::quitting);
    engine::Loop::SendAppQuit();
    EXPECT_TRUE(Utility::quitting);
    // The old root has to be really gone, hence the Step; otherwise Utility::I() could simply
    // return it and the check would prove nothing.
    engine::Object::Destroy(root->gameObject());
    Step();
    EXPECT_EQ(Utility::I(), nullptr) << "teardown code must not bring a new root to life";
}

}  // namespace
