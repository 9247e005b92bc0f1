/*
 * Checks that Preferences survive a restart, turn bad numbers into defaults, group writes in a
 * Batch, and recover from a damaged file or a failed write. Unload plays the restart: it drops the
 * values in memory, so the next access has to read the file. Each test works in its own temporary
 * folders, set up by the fixture before Preferences is first used.
 */
#include "platform/io/Files.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"
#include "platform/io/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::Files;
using engine::Paths;
using engine::Preferences;

namespace {

// The folder is a member, so it exists before SetUp and is deleted only after TearDown has
// unloaded Preferences.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are redirected before the unload, so the next access loads from the new
        // place and sees no values of an earlier test.
        Paths::SetOverrides({.dataDir = dir_ / "data", .configDir = dir_ / "config", .assetsDir = std::nullopt});
        Preferences::Unload();
    }
    void TearDown() override {
        // Unloading comes first, while the paths still point into the temporary folder; anything
        // written at this point cannot land in the user's real preferences.
        Preferences::Unload();
        Paths::ClearOverrides();
    }
    std::string FileText() {
        std::string text;
        Files::ReadAllText(Preferences::FilePath(), text);
        return text;
    }
    wrk::test::TempDir dir_;
};

}  // namespace

TEST_F(PreferencesTest, ValuesPersistAcrossAReload) {
    EXPECT_FALSE(Preferences::HasKey("Money"));
    EXPECT_EQ(Preferences::GetString("Money", "none"), "none");
    Preferences::SetString("Money", "123");
    // Quotes, the newline and the backslash need escaping in JSON, and the two-byte UTF-8 letter
    // must come back byte for byte.
    Preferences::SetString("S_NAME", "Zo\xC3\xAB \"quoted\"\n\\");
    Preferences::SetInt("Steering", -2);
    Preferences::SetFloat("Scale", 0.1f);
    Preferences::SetString("Gone", "x");
    Preferences::DeleteKey("Gone");

    Preferences::Unload();  // a restart without any explicit save
    EXPECT_EQ(Preferences::GetString("Money"), "123");
    EXPECT_EQ(Preferences::GetString("S_NAME"), "Zo\xC3\xAB \"quoted\"\n\\");
    EXPECT_EQ(Preferences::GetInt("Steering", 5), -2);
    // The comparison is exact, so the stored text must carry enough digits to give back the same
    // float.
    EXPECT_EQ(Preferences::GetFloat("Scale"), 0.1f);
    EXPECT_FALSE(Preferences::HasKey("Gone"));
    // parse throws on malformed text, which also fails the test.
    EXPECT_TRUE(nlohmann::json::parse(FileText()).is_object());
}

TEST_F(PreferencesTest, NumbersThatDoNotParseReadAsTheDefault) {
    // The whole text must be a decimal integer in range: trailing letters, a leading space, a
    // fraction and hex are refused, and so is 2147483648, one above the largest int.
    const char* bad[] = {"", "abc", "12abc", " 12", "2147483648", "1.5", "0x10"};
    for (const char* text : bad) {
        Preferences::SetString("n", text);
        EXPECT_EQ(Preferences::GetInt("n", 42), 42) << text;
    }
    for (const char* text : {"", "nan", "inf", "1.5x"}) {
        Preferences::SetString("f", text);
        EXPECT_EQ(Preferences::GetFloat("f", 2.5f), 2.5f) << text;
    }
    Preferences::SetString("n", "-2147483648");
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int either.
    EXPECT_EQ(Preferences::GetInt("n", 0), -2147483647 - 1);
}

TEST_F(PreferencesTest, BatchWritesOnceAtTheEnd) {
    {
        Preferences::Batch outer;
        Preferences::SetString("a", "1");
        {
            Preferences::Batch inner;
            Preferences::SetString("b", "2");
        }
        // The end of the inner batch must not write; only the end of the outer one does.
        EXPECT_TRUE(Preferences::IsDirty());
        EXPECT_FALSE(Files::Exists(Preferences::FilePath()));
    }
    EXPECT_FALSE(Preferences::IsDirty());
    Preferences::Unload();
    EXPECT_EQ(Preferences::GetString("a"), "1");
    EXPECT_EQ(Preferences::GetString("b"), "2");
}

TEST_F(PreferencesTest, AnUnreadableFileStartsEmptyWithAWarning) {
    Paths::EnsureDirectory(Paths::ConfigPath());
    ASSERT_TRUE(Files::WriteAtomic(Preferences::FilePath(), "{ not json").ok());
    engine::LogCapture log;
    engine::Log::SetQuiet(true);
    // The first access since SetUp, so this is what loads the damaged file and logs. The capture
    // has to exist by now, and it still receives lines while the log is quiet.
    EXPECT_FALSE(Preferences::HasKey("x"));
    engine::Log::SetQuiet(false);
    EXPECT_TRUE(log.Contains("the file is kept as " + Preferences::FilePath() + ".unreadable"));
    Preferences::SetString("x", "1");
    Preferences::Unload();
    EXPECT_EQ(Preferences::GetString("x"), "1");
    // The unreadable file is kept beside the new one, as it was.
    std::string kept;
    ASSERT_TRUE(Files::ReadAllText(Preferences::FilePath() + ".unreadable", kept).ok());
    EXPECT_EQ(kept, "{ not json");
}

TEST_F(PreferencesTest, AFailedWriteStaysDirtyAndIsRetriedBySave) {
    // Fails whichever step of a file operation asks, for every path, as a full disk would.
    // SetString reports nothing itself; the failure shows in IsDirty.
    Files::SetFaultHook([](Files::Step, const std::string&) { return ENOSPC; });
    engine::Log::SetQuiet(true);
    Preferences::SetString("k", "v");
    engine::Log::SetQuiet(false);
    EXPECT_TRUE(Preferences::IsDirty());
    // The hook is shared by the whole process, so it is removed before the retry and before other
    // tests write files.
    Files::SetFaultHook(nullptr);
    EXPECT_TRUE(Preferences::Save());
    EXPECT_FALSE(Preferences::IsDirty());
    Preferences::Unload();
    EXPECT_EQ(Preferences::GetString("k"), "v");
}
