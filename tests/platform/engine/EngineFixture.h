#pragma once
// A test fixture that starts the engine core with temporary data, configuration and resources folders and
// steps frames. Other layers' tests can derive from it:
//
//   class MyTest : public engine::testing::EngineFixture {};
//   TEST_F(MyTest, Something) {
//       WriteResource("Templates/Box.json", R"({"name": "Box"})");
//       auto* go = engine::Object::Instantiate(*engine::Resources::Load<engine::Template>("Templates/Box"));
//       StepFrames(3);
//   }
//
// Override UseProjectResources() to read the project's assets/resources instead of an empty folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"

namespace engine::testing {

class EngineFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // true: resources come from the project's assets/resources (read-only); false: from an empty temporary one.
    virtual bool UseProjectResources() const { return false; }

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "wrk-engine-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        ASSERT_NE(made, nullptr);
        root_ = made;
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::create_directories(root_ / "resources");
        Paths::Overrides o;
        o.dataDir = (root_ / "data").string();
        o.configDir = (root_ / "config").string();
        Paths::SetOverrides(o);
        RuntimeOptions options;
#ifdef WRK_ASSETS_DIR
        options.resourcesDir = UseProjectResources() ? std::string(WRK_GENERATED_ASSETS_DIR) + "/resources:" +
                                                           std::string(WRK_ASSETS_DIR) + "/resources"
                                                     : resourcesDir();
#else
        options.resourcesDir = resourcesDir();
#endif
        Runtime::Init(options);
    }

    void TearDown() override {
        Runtime::Shutdown();
        Paths::ClearOverrides();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string resourcesDir() const { return (root_ / "resources").string(); }
    std::string dataDir() const { return (root_ / "data").string(); }

    // Writes a file below the temporary resources folder (path with extension, e.g. "Scenes/Main.json").
    void WriteResource(const std::string& path, const std::string& text) {
        auto file = root_ / "resources" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Writes BuildSettings.json and reloads the build list.
    void WriteBuildList(const std::string& jsonArray) {
        WriteResource("BuildSettings.json", jsonArray);
        SceneManager::LoadBuildSettings();
    }

    void StepFrames(int frames = 1, float dt = kFrame) { Loop::StepFrames(frames, dt); }
    void StepSeconds(double seconds, float dt = kFrame) { Loop::StepSeconds(seconds, dt); }

    std::filesystem::path root_;
};

}  // namespace engine::testing
