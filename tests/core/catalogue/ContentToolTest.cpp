// The content tool: the same recipes give the same files, and a second run rewrites nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#ifndef WRK_CONTENT_TOOL
#error "WRK_CONTENT_TOOL names the content tool"
#endif

namespace fs = std::filesystem;

namespace {

// Maps each regular file below the root to its bytes. The keys are paths relative to the root, so
// trees written to different folders compare equal when their contents match. Binary mode keeps
// line endings as they are on disk.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        files[fs::relative(e.path(), root).string()] = ss.str();
    }
    return files;
}

// Runs the tool through the shell, with the paths quoted for spaces and stderr merged into the
// returned text. A failing run adds the status from pclose. That is a wait status and not the bare
// exit code, so on Linux an exit code of 1 shows as 256.
std::string RunTool(const fs::path& out) {
    std::string cmd = std::string("\"") + WRK_CONTENT_TOOL + "\" --recipes \"" + WRK_SOURCE_DIR +
                      "/tools/content/recipes\" --out \"" + out.string() + "\" 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    char buf[256];
    while (fgets(buf, sizeof buf, p)) output += buf;
    int rc = pclose(p);
    if (rc != 0) output += " (exit " + std::to_string(rc) + ")";
    return output;
}

class ContentToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. The folder is
        // removed first in case an earlier process with the same id left one behind.
        root_ = fs::temp_directory_path() / ("wrk-content-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(ContentToolTest, SameRecipesGiveTheSameFiles) {
    EXPECT_NE(RunTool(root_ / "a").find("files written"), std::string::npos);
    RunTool(root_ / "b");
    auto a = ReadTree(root_ / "a");
    auto b = ReadTree(root_ / "b");
    // Two empty trees would also be equal, so the size is checked before the comparison.
    ASSERT_GT(a.size(), 200u);
    // Compares paths and bytes together, so an extra, missing or different file fails.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.count("ScriptableObjects/Cars.json"), 1u);
    EXPECT_EQ(a.count("Assets/ScriptableObjects/Cars/Car91_Data.json"), 1u);
    EXPECT_EQ(a.count("Assets/ScriptableObjects/Cars/Car91_Stats.json"), 1u);
}

TEST_F(ContentToolTest, ASecondRunRewritesNothing) {
    RunTool(root_ / "a");
    // Taken between the two runs. Writing the same bytes again would still move the time, which a
    // comparison of contents could not show.
    auto stamp = fs::last_write_time(root_ / "a" / "ScriptableObjects" / "Cars.json");
    EXPECT_NE(RunTool(root_ / "a").find("0 files written"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(root_ / "a" / "ScriptableObjects" / "Cars.json"), stamp);
}

TEST_F(ContentToolTest, MissingRecipesFail) {
    // Calls the shell directly, since only the exit status matters here. The folder "none" does
    // not exist, because SetUp has just created an empty root.
    std::string cmd = std::string("\"") + WRK_CONTENT_TOOL + "\" --recipes \"" + (root_ / "none").string() +
                      "\" --out \"" + (root_ / "out").string() + "\" >/dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
