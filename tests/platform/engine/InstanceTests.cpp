// The shared data-asset instance (T::I() of settings and catalogues) and the scene instance of components.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/SharedDataAsset.h"

using namespace engine;

namespace {

// I() loads the asset at kResourcePath, given without extension, and falls back to a
// default-constructed instance, logging kWhenMissing as the consequence. OnInstanceLoaded runs in
// both cases, but not for an instance passed to SetInstance.
class Settings : public DataAsset, public SharedDataAsset<Settings> {
public:
    static constexpr const char* kResourcePath = "ScriptableObjects/Settings";
    static constexpr const char* kWhenMissing = "defaults are used";
    int laps = 3;
    int loadedHooks = 0;
    void OnInstanceLoaded() { ++loadedHooks; }
};

// Declares no OnInstanceLoaded, which shows that the load hook is optional.
class Plain : public DataAsset, public SharedDataAsset<Plain> {
public:
    static constexpr const char* kResourcePath = "ScriptableObjects/Plain";
    static constexpr const char* kWhenMissing = "nothing is listed";
    int value = 0;
};

class Manager : public Behaviour {};

}  // namespace

// Only laps can come from the document. loadedHooks is left out, so it counts nothing but hook
// calls.
WRK_TYPE(Settings) { t.Field("laps", &Settings::laps); }
WRK_TYPE(Plain) { t.Field("value", &Plain::value); }
WRK_TYPE(Manager) {}

namespace {

class SharedDataAssetTest : public engine::testing::EngineFixture {
protected:
    // The shared instances are kept between calls and would carry over into the next test, so they
    // are forgotten here, while the engine is still running.
    void TearDown() override {
        Settings::ResetInstance();
        Plain::ResetInstance();
        EngineFixture::TearDown();
    }
};

TEST_F(SharedDataAssetTest, LoadedOnFirstUseAndKept) {
    WriteResource("ScriptableObjects/Settings.json", R"({"type": "Settings", "laps": 7})");
    LogCapture log;
    Settings* s = Settings::I();
    ASSERT_NE(s, nullptr);
    // The file's 7 differs from the default 3, so this proves that the document was read.
    EXPECT_EQ(s->laps, 7);
    EXPECT_EQ(s->path(), "ScriptableObjects/Settings");
    EXPECT_EQ(Settings::I(), s);
    EXPECT_EQ(s->loadedHooks, 1) << "the load hook runs once an instance";
    EXPECT_TRUE(log.Lines().empty());
}

// A missing, malformed or mistyped asset: a default instance, never none, and a line naming the path and what
// the game goes on with, besides the engine's own line saying why.
TEST_F(SharedDataAssetTest, AnAssetThatDoesNotLoadGivesDefaultsAndSaysSo) {
    // Each case pairs a trace name with the file's text; a null text means that no file is
    // written.
    const std::pair<const char*, const char*> cases[] = {
        {"missing", nullptr},
        {"malformed", R"({"type": "Settings", "laps": )"},
        {"another type", R"({"type": "Plain", "value": 1})"},
        {"a refused value", R"({"type": "Settings", "laps": "many"})"},
    };
    for (const auto& [name, document] : cases) {
        SCOPED_TRACE(name);
        // Each case must start from nothing: the kept instance, the loaded resources and the
        // previous case's file are all cleared. Removing a file that does not exist, as in the
        // first case, is harmless.
        Settings::ResetInstance();
        Resources::UnloadAll();
        std::filesystem::remove(resourcesDir() + "/ScriptableObjects/Settings.json");
        if (document) WriteResource("ScriptableObjects/Settings.json", document);
        LogCapture log;
        Settings* s = Settings::I();
        ASSERT_NE(s, nullptr);
        // The value 3 is the member initializer. It also holds for the refused value, where the
        // type is right but laps is a string.
        EXPECT_EQ(s->laps, 3);
        EXPECT_EQ(s->loadedHooks, 1) << "the hook also runs on the default instance";
        EXPECT_EQ(log.Count("\"ScriptableObjects/Settings\" could not be loaded; defaults are used"), 1);
        EXPECT_GE(log.Lines().size(), 2u) << "the engine says why";
        EXPECT_EQ(Settings::I(), s) << "the default is kept, not retried every call";
    }
}

TEST_F(SharedDataAssetTest, ReplacedForgottenAndReloadedAfterDestruction) {
    WriteResource("ScriptableObjects/Plain.json", R"({"type": "Plain", "value": 4})");
    auto made = std::make_shared<Plain>();
    made->value = 11;
    Plain::SetInstance(made);
    // The file says 4, yet the replacement with 11 is returned, so setting an instance bypasses
    // loading.
    EXPECT_EQ(Plain::I(), made.get()) << "a replacement is used as it is";

    Plain::ResetInstance();
    Plain* loaded = Plain::I();
    // The local made still owns the replacement, so its address cannot be reused and the pointers
    // are sure to differ.
    ASSERT_NE(loaded, made.get());
    EXPECT_EQ(loaded->value, 4) << "forgotten: the next use loads the asset";

    // The instance is destroyed without ResetInstance, so I() itself has to notice. The new value
    // 5 tells a fresh load from the earlier 4.
    Object::Destroy(loaded);
    Resources::UnloadAll();
    WriteResource("ScriptableObjects/Plain.json", R"({"type": "Plain", "value": 5})");
    EXPECT_EQ(Plain::I()->value, 5) << "a destroyed instance is loaded again";

    // Replacements get no load hook: the caller builds them whole.
    auto built = std::make_shared<Settings>();
    Settings::SetInstance(built);
    EXPECT_EQ(Settings::I()->loadedHooks, 0);
}

class SceneInstanceTest : public engine::testing::EngineFixture {};

TEST_F(SceneInstanceTest, TheLastSetElseTheFirstFound) {
    using Known = SceneInstance<Manager>;
    // Finding nothing is not remembered: the next Get searches again and finds the component added
    // in between.
    EXPECT_EQ(Known::Get(), nullptr);
    auto* a = GameObject::Create("A")->AddComponent<Manager>();
    EXPECT_EQ(Known::Get(), a) << "found in the scene";
    auto* b = GameObject::Create("B")->AddComponent<Manager>();
    EXPECT_EQ(Known::Get(), a) << "kept while it lives";
    // Has no effect while a live instance is known; only Set replaces it.
    Known::SetIfNone(b);
    EXPECT_EQ(Known::Get(), a);
    Known::Set(b);
    EXPECT_EQ(Known::Get(), b);
    // No frame is stepped before the next check, so the search must already skip the destroyed
    // object's component.
    Object::Destroy(b->gameObject());
    EXPECT_EQ(Known::Get(), a) << "a destroyed instance reads as none at once; the search finds the other";
    StepFrames(1);
    Object::Destroy(a->gameObject());
    StepFrames(1);
    EXPECT_EQ(Known::Get(), nullptr);

    auto* hidden = GameObject::Create("Hidden")->AddComponent<Manager>();
    // An inactive object's component is found only when the caller asks for inactive ones.
    hidden->gameObject()->SetActive(false);
    EXPECT_EQ(Known::Get(), nullptr);
    EXPECT_EQ(Known::Get(FindInactive::Include), hidden);
}

}  // namespace
