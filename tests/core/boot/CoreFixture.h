#pragma once
// A started engine over the game's own resources, with the data and configuration folders in a fresh temporary
// folder and the process-wide state of the core reset, so that every test starts like a first run of the game.
#include "audio/AudioManager.h"
#include "audio/CarEffects.h"
#include "core/AssetBundleLoader.h"
#include "core/Cars.h"
#include "core/DisplaySettings.h"
#include "core/GamePrefabs.h"
#include "core/GameSettings.h"
#include "core/Save.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "platform/engine/Engine.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"
#include "services/UIGameServices.h"
#include "vehicle/CarCustomization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace coretest {

class CoreFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        static int serial = 0;
        tmp_ = std::filesystem::temp_directory_path() /
               ("wrk_core_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        std::filesystem::remove_all(tmp_);
        std::filesystem::create_directories(tmp_ / "data");
        std::filesystem::create_directories(tmp_ / "config");
        engine::Paths::Overrides o;
        o.dataDir = (tmp_ / "data").string();
        o.configDir = (tmp_ / "config").string();
        o.assetsDir = std::string(WRK_ASSET_DIRS);
        engine::Paths::SetOverrides(o);
        ::setenv("WRECKLUND_SERVER_URL", "http://127.0.0.1:9/", 1);  // the sale notice fails at once, offline
        ResetCoreState();
        engine::Runtime::Init();
    }

    void TearDown() override {
        engine::Runtime::Shutdown();
        ResetCoreState();
        engine::Preferences::Unload();
        engine::Paths::ClearOverrides();
        std::error_code ec;
        std::filesystem::remove_all(tmp_, ec);
    }

    static void ResetCoreState() {
        engine::Preferences::Unload();
        Save::ResetForTests();
        UtilityData::ResetToStartValues();
        Utility::ResetForTests();
        GameSettings::ResetInstance();
        GamePrefabs::ResetInstance();
        CarEffects::ResetInstance();
        AssetBundleLoader::ResetInstance();
        Cars::ResetInstance();
        Tracks::ResetInstance();
        CarCustomization::ResetInstance();
        DisplaySettings::Install(nullptr);
        engine::Time::SetTimeScale(1.0f);
    }

    static void Step(float dt = kFrame) { engine::Loop::Step(dt); }
    static void StepFrames(int n, float dt = kFrame) { engine::Loop::StepFrames(n, dt); }
    // Steps frames until the condition holds or the time runs out; true when it held.
    template <class F>
    static bool StepUntil(F&& condition, double seconds = 10.0, float dt = kFrame) {
        for (double t = 0.0; t < seconds; t += dt) {
            if (condition()) return true;
            engine::Loop::Step(dt);
        }
        return condition();
    }
    static std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }

    std::filesystem::path tmp_;
};

}  // namespace coretest
