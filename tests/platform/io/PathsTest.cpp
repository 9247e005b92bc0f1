/*
 * Checks where Paths puts the data, config and asset folders when environment variables,
 * command-line arguments and overrides set in code compete, and how a resource is looked up in a
 * list of asset folders. Both the environment and the overrides belong to the whole process, so
 * the tests that change them hold an EnvGuard, whose destructor puts both back. Where a test also
 * has a TempDir, it is declared before the guard, so the environment is restored before the folder
 * is deleted.
 */
#include "platform/io/Paths.h"
#include "platform/io/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using engine::Paths;
using wrk::test::TempDir;

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    // A null value unsets the variable. Only the first call for a name saves the old value: a test
    // that sets XDG_DATA_HOME twice must get back the value from before the test, not its own
    // first one. The old text is copied because setenv may invalidate the pointer from getenv.
    void Set(const char* name, const char* value) {
        if (saved_.count(name) == 0) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Runs on an early return from a failed ASSERT too, so one failing test does not redirect the
    // paths of the next.
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        Paths::ClearOverrides();
    }

private:
    // An empty optional means the variable did not exist, which is not the same as existing with
    // empty text; the destructor unsets it in that case.
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(Paths, DefaultsFollowTheXdgFolders) {
    TempDir dir;
    EnvGuard env;
    Paths::ClearOverrides();
    // A value inherited from the developer's shell would replace the defaults under test, so both
    // are cleared first.
    env.Set("WRECKLUND_DATA_DIR", nullptr);
    env.Set("WRECKLUND_CONFIG_DIR", nullptr);
    env.Set("XDG_DATA_HOME", (dir / "data").c_str());
    env.Set("XDG_CONFIG_HOME", (dir / "config").c_str());
    EXPECT_EQ(Paths::PersistentDataPath(), dir / "data/wrecklund/files");
    EXPECT_EQ(Paths::ConfigPath(), dir / "config/wrecklund");
    // Nothing in the test creates these folders: asking for the path did. TempDir makes only the
    // root.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data/wrecklund/files"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "config/wrecklund"));

    // Without XDG variables (or with a relative one, which the rules ignore): below the home folder.
    env.Set("HOME", (dir / "home").c_str());
    // The two variables cover the two ways to the fallback: a relative value for data, no value
    // for config.
    env.Set("XDG_DATA_HOME", "relative/data");
    env.Set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(Paths::PersistentDataPath(), dir / "home/.local/share/wrecklund/files");
    EXPECT_EQ(Paths::ConfigPath(), dir / "home/.config/wrecklund");
}

TEST(Paths, OverridesFromStrongestToWeakest) {
    TempDir dir;
    EnvGuard env;
    Paths::ClearOverrides();
    env.Set("WRECKLUND_DATA_DIR", (dir / "env-data/").c_str());
    env.Set("WRECKLUND_ASSETS_DIR", (dir / "env-assets").c_str());
    EXPECT_EQ(Paths::PersistentDataPath(), dir / "env-data");  // trailing separator dropped
    EXPECT_EQ(Paths::StreamingAssetsPath(), dir / "env-assets/streaming");
    EXPECT_EQ(Paths::ResourcesPath(), dir / "env-assets/resources");
    EXPECT_FALSE(std::filesystem::exists(dir / "env-assets"));  // asset folders are never created

    // Both argument forms are covered, the value as the next argument and the value after an
    // equals sign. The strings are named locals because argv keeps pointers into them.
    std::string cliData = dir / "cli-data", cliConfig = dir / "cli-config", cliAssets = "--assets-dir=" + (dir / "cli-assets");
    const char* argv[] = {"wrecklund", "--headless", "--data-dir", cliData.c_str(), "--config-dir", cliConfig.c_str(),
                          cliAssets.c_str(), "--frames", "3"};
    Paths::ApplyCommandLine(9, argv);
    EXPECT_EQ(Paths::PersistentDataPath(), cliData);
    EXPECT_EQ(Paths::ConfigPath(), cliConfig);
    EXPECT_EQ(Paths::AssetsPath(), dir / "cli-assets");

    // Overrides set in code beat the command line: data moves from cli-data to test-data.
    Paths::SetOverrides({.dataDir = dir / "test-data", .configDir = std::nullopt, .assetsDir = std::nullopt});
    EXPECT_EQ(Paths::PersistentDataPath(), dir / "test-data");
    EXPECT_EQ(Paths::ConfigPath(), cliConfig);  // unset fields fall through

    // Clearing drops the command-line values along with those set in code, so data falls back to
    // env-data, not to cli-data.
    Paths::ClearOverrides();
    EXPECT_EQ(Paths::PersistentDataPath(), dir / "env-data");
}

TEST(Paths, DefaultAssetsAreTheBuildsGeneratedThenTheProjectsOwn) {
    EnvGuard env;
    Paths::ClearOverrides();
    env.Set("WRECKLUND_ASSETS_DIR", nullptr);
    EXPECT_EQ(Paths::AssetsSearchPath(), (std::vector<std::string>{WRK_GENERATED_ASSETS_DIR, WRK_ASSETS_DIR}));
    EXPECT_EQ(Paths::AssetsPath(), std::string(WRK_GENERATED_ASSETS_DIR));
    EXPECT_EQ(Paths::StreamingAssetsPath(), std::string(WRK_GENERATED_ASSETS_DIR) + "/streaming");
    // Generated content is found in the build folder, hand-written content in the source tree.
    EXPECT_EQ(Paths::FindResource("ScriptableObjects/Cars.json"),
              std::string(WRK_GENERATED_ASSETS_DIR) + "/resources/ScriptableObjects/Cars.json");
    // This result needs the real file in the source tree: a name found nowhere would give the path
    // in the generated folder.
    EXPECT_EQ(Paths::FindResource("BuildSettings.json"), std::string(WRK_ASSETS_DIR) + "/resources/BuildSettings.json");
}

TEST(Paths, AssetsOverrideIsASearchList) {
    TempDir tmp;
    const std::string a = tmp.path() + "/a", b = tmp.path() + "/b";
    std::filesystem::create_directories(a + "/resources");
    std::filesystem::create_directories(b + "/resources/Sub");
    std::ofstream(a + "/resources/both.json") << "{}";
    std::ofstream(b + "/resources/both.json") << "{}";
    std::ofstream(b + "/resources/Sub/only-b.json") << "{}";
    EnvGuard env;
    // The value reads "a/::b" with full paths. The slash after the first folder is dropped and the
    // empty entry between the colons is skipped, which leaves exactly two folders.
    env.Set("WRECKLUND_ASSETS_DIR", (a + "/::" + b).c_str());
    Paths::ClearOverrides();
    EXPECT_EQ(Paths::AssetsSearchPath(), (std::vector<std::string>{a, b}));
    // The file exists in both folders, so this pins the order: the first match wins.
    EXPECT_EQ(Paths::FindResource("both.json"), a + "/resources/both.json");
    EXPECT_EQ(Paths::FindResource("Sub/only-b.json"), b + "/resources/Sub/only-b.json");
    // Nowhere: the first folder's candidate, so that an error names a path.
    EXPECT_EQ(Paths::FindResource("missing.json"), a + "/resources/missing.json");
    // The command-line list replaces the one from the environment and is split the same way. The
    // test never creates these folders, so the list comes from the text alone.
    const char* argv[] = {"game", "--assets-dir", "/x:/y/"};
    Paths::ApplyCommandLine(3, argv);
    EXPECT_EQ(Paths::StreamingAssetsSearchPath(), (std::vector<std::string>{"/x/streaming", "/y/streaming"}));
    Paths::ClearOverrides();
}

// An absolute second part replaces the first, and an empty part on either side adds no separator.
TEST(Paths, Join) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"", "b", "b"}, {"/a", "", "/a"}, {"/a", "/abs", "/abs"},
        {"a", "b/c", "a/b/c"}};
    for (auto [a, b, joined] : cases) EXPECT_EQ(Paths::Join(a, b), joined) << a << " + " << b;
}
