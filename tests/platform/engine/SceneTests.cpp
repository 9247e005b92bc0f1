// Build list, synchronous and asynchronous scene loads, activation, survivors, scene-loaded event.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Recorder.h"

using namespace engine;
using enginetest::Trail;
using enginetest::Only;
using enginetest::Recorder;

namespace {

// Scene loads run here against small JSON files that SetUp writes as resources, along with the
// build list that names them. A test requests a load, steps frames to let it happen, then checks
// the active scene and the hooks that ran. Recorder components write those hooks to the shared
// Trail, and Only picks out the lines of one hook.
class SceneTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Trail lives outside the fixture, so lines left by an earlier test would upset the exact
        // comparisons.
        Trail().clear();
        WriteResource("Scenes/Boot.json", R"({"objects": [{"name": "BootThing", "components": [{"type": "Recorder"}]}]})");
        // Two roots, with Inner one level down: rootCount is 2, and Inner is reached only through
        // MenuB.
        WriteResource("Scenes/Menu.json", R"({"objects": [
            {"name": "MenuA", "components": [{"type": "Recorder"}]},
            {"name": "MenuB", "children": [{"name": "Inner"}]}]})");
        // Well-formed JSON with an unknown component type, so the load fails on content and not on
        // parsing.
        WriteResource("Scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
        // Position is the build index: Boot 0, Menu 1, Broken 2, Missing 3. No file is written for
        // Missing, yet it counts as an entry.
        WriteBuildList(R"(["Boot", "Menu", "Broken", "Missing"])");
    }
};

// Lookups that find nothing do not fail: index 9 in a list of 4 gives an empty name, an unlisted
// name gives -1. The scene active before any load is not in the list, hence its -1.
TEST_F(SceneTest, BuildListByNameAndIndex) {
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 4);
    EXPECT_EQ(SceneManager::GetSceneNameByBuildIndex(1), "Menu");
    EXPECT_EQ(SceneManager::GetSceneNameByBuildIndex(9), "");
    EXPECT_EQ(SceneManager::GetBuildIndexByName("Broken"), 2);
    EXPECT_EQ(SceneManager::GetBuildIndexByName("Other"), -1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Empty");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), -1);
}

TEST_F(SceneTest, LoadSceneReplacesTheSceneAtTheEndOfTheFrame) {
    int loaded = 0;
    std::string loadedName;
    SceneManager::sceneLoaded().Add([&](Scene& s) {
        ++loaded;
        loadedName = s.name();
    });
    SceneManager::LoadScene("Boot");
    // LoadScene only files the request; the old scene stays active until a frame has run.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Empty");
    StepFrames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(loadedName, "Boot");
    EXPECT_EQ(Trail(), (std::vector<std::string>{"BootThing.R:Create", "BootThing.R:Enable"}));

    SceneManager::LoadScene(1);
    StepFrames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // The old scene's objects were destroyed with their hooks.
    EXPECT_EQ(Only("Destroyed"), std::vector<std::string>{"BootThing.R:Destroyed"});
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
}

// Progress climbs to 0.9 and waits there; the last tenth is the activation itself.
TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    auto op = SceneManager::LoadSceneAsync("Menu");
    ASSERT_TRUE(op);
    // Must be set before the first step, or the load would be free to activate during the loop.
    op->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        StepFrames(1);
        seen.push_back(op->progress());
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(SceneManager::GetActiveScene().name(), "Empty");
    }
    // Only the last sample has to be exactly 0.9; earlier ones may be lower, so the test does not
    // fix how many frames the reading takes.
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    for (float p : seen) EXPECT_LE(p, 0.9f);
    op->allowSceneActivation = true;
    StepFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_NE(SceneManager::GetActiveScene().GetRootGameObjects()[1]->transform()->Find("Inner"), nullptr);
}

class Awaiter : public Behaviour {
public:
    bool resumed = false;
    std::shared_ptr<SceneLoadOperation> op;
    Task Load() {
        op = SceneManager::LoadSceneAsync(1);
        co_await op;
        resumed = true;
    }
};

// DontDestroyOnLoad is called before KeeperChild exists, so the child reaches the persistent scene
// through its parent alone. The awaiting task has to survive as well, since it resumes after the
// old scene is gone.
TEST_F(SceneTest, SurvivorsAndTasksAcrossALoad) {
    GameObject* keeper = GameObject::Create("Keeper");
    auto* a = keeper->AddComponent<Awaiter>();
    Object::DontDestroyOnLoad(keeper);
    GameObject* child = GameObject::Create("KeeperChild", keeper->transform());
    GameObject* gone = GameObject::Create("Gone");
    // A Ref turns false once its object is destroyed, so it can be tested after the load, when the
    // raw pointer must not be used.
    Ref<GameObject> goneRef = gone;
    a->StartCoroutine(a->Load());
    StepFrames(3);
    EXPECT_TRUE(a->resumed);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_FALSE(goneRef);
    EXPECT_EQ(keeper->scene(), &SceneManager::persistentScene());
    EXPECT_EQ(child->scene(), &SceneManager::persistentScene());
    EXPECT_EQ(Object::FindFirstObjectOfType<Awaiter>(), a);
}

TEST_F(SceneTest, ABrokenSceneFailsCleanlyAndKeepsTheCurrentOne) {
    SceneManager::LoadScene("Boot");
    StepFrames(1);
    // Drops Boot's own Create line, which would otherwise fail the empty check on Create below.
    Trail().clear();
    LogCapture capture;
    auto op = SceneManager::LoadSceneAsync("Broken");
    StepFrames(3);
    // A failed operation still counts as done, so code that polls isDone ends; failed() tells the
    // two outcomes apart.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot");
    // Nothing of the old scene was destroyed, nothing new was created.
    EXPECT_TRUE(Only("Destroyed").empty());
    EXPECT_TRUE(Only("Create").empty());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].text.find("Broken.json"), std::string::npos);
    EXPECT_NE(capture.Lines()[0].text.find("unknown component type 'Nope'"), std::string::npos);

    capture.Clear();
    WriteResource("Scenes/Torn.json", R"({"objects": [{"name": "A"},)");
    // Torn has to be listed first, because an unlisted name yields no operation at all.
    WriteBuildList(R"(["Boot", "Menu", "Broken", "Missing", "Torn"])");
    auto torn = SceneManager::LoadSceneAsync("Torn");
    StepFrames(2);
    EXPECT_TRUE(torn->failed());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].text.find("Torn.json: malformed JSON"), std::string::npos);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot");

    capture.Clear();
    auto missing = SceneManager::LoadSceneAsync("Missing");
    StepFrames(1);
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(capture.Lines().size(), 1u);
    // A listed scene without a file gives an operation that fails later; an unlisted name gives
    // null at once, so callers must check the pointer.
    EXPECT_EQ(SceneManager::LoadSceneAsync("NotInList"), nullptr);
}

}  // namespace

namespace {

// Spawns an object from its destroy hook (effects spawned on the way out).
class Spawns : public Behaviour {
public:
    void OnDestroyed() override { GameObject::Create("Spawned")->AddComponent<Recorder>("S"); }
};

TEST_F(SceneTest, ObjectsSpawnedWhileAScenesUnloadsGoWithIt) {
    GameObject::Create("Spawner")->AddComponent<Spawns>();
    SceneManager::LoadScene("Boot");
    StepFrames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot");
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) EXPECT_NE(root->name(), "Spawned");
    // The root check alone would pass if the object had ended up elsewhere; this line proves it
    // was destroyed. Spawner carries no Recorder, so a single entry is expected.
    EXPECT_EQ(Only("Destroyed"), std::vector<std::string>{"Spawned.S:Destroyed"});
}

}  // namespace
