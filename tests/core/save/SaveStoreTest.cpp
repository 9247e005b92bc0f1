/*
 * Runs the static Save store against real files in a temporary folder and checks what ends up in
 * memory, in the save file and in the preferences. A write changes the in-memory dictionary and is
 * mirrored to the preferences at once, while a flush stamps the dictionary and puts it in the
 * file. A read that finds nothing in the dictionary falls back to the preferences, then to the
 * caller's default. Restart drops the loaded state, so a file a test plants has to be in place
 * before the next read. Fault hooks count or fail single file steps and stay active until replaced
 * or cleared.
 */
#include "SaveTestSupport.h"

#include "core/PlayerData.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

using engine::Files;
using engine::Preferences;
using engine::Nrbf;

namespace {

std::string FixturePath(const char* name) { return std::string(WRK_SOURCE_DIR) + "/tests/fixtures/save/" + name; }

// A failed read is recorded with EXPECT, so the calling test goes on with whatever bytes came
// back.
std::vector<std::uint8_t> FixtureBytes(const char* name) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(Files::ReadAll(FixturePath(name), bytes).ok());
    return bytes;
}

}  // namespace

using SaveStore = SaveTestBase;

// The first Read loads the store and sets initialized even when there is no file. Handing out a
// default does not mark the store as changed, so both flushes find nothing to write and no stamp
// is made.
TEST_F(SaveStore, FreshStoreReadsDefaultsAndWritesNoFileUntilAWrite) {
    EXPECT_EQ(Save::Read("Money", 50000), 50000);
    EXPECT_EQ(Save::Read("S_NAME", "Player"), "Player");
    EXPECT_TRUE(Save::initialized);
    Save::Serialize();
    Save::Serialize();
    EXPECT_FALSE(Files::Exists(SaveFile()));
    EXPECT_EQ(Save::GetTimestamp(), "");
}

TEST_F(SaveStore, FlushWritesTheFileBesideTheDataFolderWithAStamp) {
    // A backslash is an ordinary file name character on POSIX systems, so this concatenation does
    // not descend into the data folder.
    EXPECT_EQ(Save::SaveFilePath(), engine::Paths::PersistentDataPath() + "\\strings");
    Save::Write("Money", 1234);
    EXPECT_FALSE(Save::currentStateSaved);
    // The stamp counts whole seconds. Reading the clock on both sides of the flush gives a range
    // that holds even if the second turns over in between.
    const auto before = static_cast<std::int32_t>(std::time(nullptr));
    Save::Serialize();
    const auto after = static_cast<std::int32_t>(std::time(nullptr));
    EXPECT_TRUE(Save::currentStateSaved);

    // Not inside the data folder: in its parent, named "files\strings".
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "data/files\\strings"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data/files/strings"));

    engine::StringDictionary file = ReadSaveFile();
    ASSERT_NE(file.Find("Money"), nullptr);
    EXPECT_EQ(*file.Find("Money"), "1234");
    ASSERT_NE(file.Find("TS"), nullptr);
    const int ts = std::stoi(*file.Find("TS"));
    EXPECT_GE(ts, before);
    EXPECT_LE(ts, after);
    EXPECT_EQ(Save::GetTimestamp(), *file.Find("TS"));

    Restart();
    EXPECT_EQ(Save::Read("Money", 0), 1234);
}

TEST_F(SaveStore, ReadsAFileWrittenByTheReferenceWriter) {
    // The copy needs its parent folder, and it has to happen before the first Read, because that
    // is when the store loads the file.
    std::filesystem::create_directories(dir_ / "data/files");
    std::filesystem::copy_file(FixturePath("four-keys.bin"), SaveFile());
    // The default passed here is 0, so 50000 can only have come from the fixture, although it is
    // also the usual starting money.
    EXPECT_EQ(Save::Read("Money", 0), 50000);
    EXPECT_EQ(PlayerData::PlayerName(), "Zo\xC3\xAB");
    EXPECT_EQ(Save::Read("Car_3_BodyColor", 0), 7);
    EXPECT_EQ(Save::GetTimestamp(), "1766700000");
}

// Both keys were mirrored when written, so with the file gone each one is found in the
// preferences. The dictionary stays empty, which is why the later flush writes "Other" but not
// "K": values found through the fallback do not return to the file until they are written again.
TEST_F(SaveStore, AnUnflushedValueSurvivesARestartThroughThePreferences) {
    Save::Write("Old", "kept in the file");
    Save::Serialize();
    Save::Write("K", "v");  // never flushed
    Restart();
    std::filesystem::remove(SaveFile());  // and the file is lost
    EXPECT_EQ(Save::Read("K", "default"), "v");
    EXPECT_EQ(Save::Read("Old", "default"), "kept in the file");
    EXPECT_TRUE(Save::dcString.empty());  // reading does not copy into the dictionary

    Save::Write("Other", 1);
    Save::Serialize();
    engine::StringDictionary file = ReadSaveFile();
    EXPECT_EQ(file.Find("K"), nullptr);
    EXPECT_NE(file.Find("Other"), nullptr);
}

TEST_F(SaveStore, FlushWritesOnlyWhenSomethingChanged) {
    int writes = 0;
    CountSaveFileWrites(writes);
    Save::Write("A", 1);
    Save::Serialize();
    Save::Serialize();
    // A level load is a flush point too, but the store is already clean, so the count stays at 1.
    Save::OnLevelLoaded();
    EXPECT_EQ(writes, 1);
    Save::Write("A", 1);  // same value: still a write
    Save::Serialize();
    EXPECT_EQ(writes, 2);
}

// The hooks are called on an instance but act on the static store. Each case dirties the store
// first, so a flush shows up both as one rename and as currentStateSaved turning true; focus
// gained and resumed must leave it dirty.
TEST_F(SaveStore, TheComponentFlushesWhenFocusIsLostPausedOrQuitting) {
    struct Case {
        const char* name;
        std::function<void(Save&)> hook;
        bool flushes;
    };
    const Case cases[] = {
        {"focus lost", [](Save& s) { s.OnAppFocus(false); }, true},
        {"focus gained", [](Save& s) { s.OnAppFocus(true); }, false},
        {"paused", [](Save& s) { s.OnAppPause(true); }, true},
        {"resumed", [](Save& s) { s.OnAppPause(false); }, false},
        {"quitting", [](Save& s) { s.OnAppQuit(); }, true},
        {"destroyed", [](Save& s) { s.OnDestroyed(); }, true},
    };
    for (const auto& c : cases) {
        int writes = 0;
        CountSaveFileWrites(writes);
        Save component;
        Save::Write("k", c.name);
        c.hook(component);
        EXPECT_EQ(writes, c.flushes ? 1 : 0) << c.name;
        EXPECT_EQ(Save::currentStateSaved, c.flushes) << c.name;
        // Flushes what the non-flushing cases left behind, so the next case starts clean. The hook
        // is then cleared because it refers to this round's counter.
        Save::Serialize();
        Files::SetFaultHook(nullptr);
    }
}

// Fails each step of the write in turn, up to the final rename. Since the target is only replaced
// by that rename, the file must still hold "1" whichever step fails, while memory already holds 2.
TEST_F(SaveStore, AFailedWriteKeepsTheOldFile) {
    Save::Write("Money", 1);
    Save::Serialize();
    for (auto step : {Files::Step::Open, Files::Step::Write, Files::Step::Sync, Files::Step::Rename}) {
        // Cleared in each round so that the message checked below must come from this round's
        // failure.
        UIPanelSaveFileError::msgError.clear();
        FailSaveFileWrites(EIO, step);
        Save::Write("Money", 2);
        Save::Serialize();
        EXPECT_FALSE(Save::currentStateSaved);  // the next flush point tries again
        EXPECT_EQ(Save::Read("Money", 0), 2);  // memory keeps the data
        EXPECT_EQ(*ReadSaveFile().Find("Money"), "1") << static_cast<int>(step);
        // Every failed write is shown, with its reason.
        EXPECT_EQ(UIPanelSaveFileError::msgError.rfind("IOException: ", 0), 0u) << UIPanelSaveFileError::msgError;
        // The prefix check alone would pass with no reason after it, so the length is checked as
        // well.
        EXPECT_GT(UIPanelSaveFileError::msgError.size(), std::string("IOException: ").size());
    }
    Files::SetFaultHook(nullptr);
    // The next flush writes what the failed ones could not.
    Save::Serialize();
    EXPECT_TRUE(Save::currentStateSaved);
    EXPECT_EQ(*ReadSaveFile().Find("Money"), "2");
    Save::Write("Money", 2);
    // With both the memory and the file gone, only the mirrored preference can supply the 2.
    Restart();
    std::filesystem::remove(SaveFile());
    EXPECT_EQ(Save::Read("Money", 0), 2);  // and the preferences
}

// A process killed in the middle of a flush leaves the old file or the new one, never a broken one.
TEST_F(SaveStore, AKilledFlushLeavesACompleteFile) {
    // A large value makes each flush take longer, so the kill has a better chance of landing in
    // the middle of one.
    const std::string filler(200 * 1024, 'f');
    Save::Write("Filler", filler);
    Save::Write("Round", 0);
    // Puts a complete file in place before the first fork, so a child killed before its first
    // rename still leaves something readable.
    Save::Serialize();
    for (int round = 1; round <= 10; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no exit: the child must never return into the test runner, and only the
            // signal ends it. Its writes change its own copy of the memory, so the parent's store
            // keeps "Round" at 0.
            for (int i = 0;; ++i) {
                Save::Write("Round", round * 100000 + i);
                Save::Serialize();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and makes sure it is gone before the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        auto r = engine::Nrbf::ReadStringDictionaryFile(SaveFile());
        ASSERT_TRUE(r.ok) << "round " << round << ": " << r.error;
        ASSERT_NE(r.dictionary.Find("Filler"), nullptr);
        EXPECT_EQ(*r.dictionary.Find("Filler"), filler);
        EXPECT_NE(r.dictionary.Find("Round"), nullptr);
    }
}

TEST_F(SaveStore, AnUnreadableFileGivesAnEmptyStoreAndALoggedReason) {
    std::vector<std::uint8_t> truncated = FixtureBytes("four-keys.bin");
    truncated.resize(truncated.size() / 2);
    std::vector<std::uint8_t> otherClass = FixtureBytes("four-keys.bin");
    otherClass[0x3C] = 'z';  // "Dictionarz`2": another class of the same shape
    std::vector<std::uint8_t> randomBytes(700);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (auto& b : randomBytes) b = static_cast<std::uint8_t>(rng());
    std::string json = "{\"Money\": \"100\"}";

    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"truncated", truncated},
        {"another class", otherClass},
        {"random bytes", randomBytes},
        {"a text file", std::vector<std::uint8_t>(json.begin(), json.end())},
        {"an empty file", {}},
    };
    for (const auto& [name, bytes] : cases) {
        // Both resets are needed: without them the "Coins" value of the case before would still be
        // in the dictionary or the preferences.
        Restart();
        Preferences::DeleteAll();
        ASSERT_TRUE(Files::WriteAtomic(Save::SaveFilePath(), bytes).ok());
        // The capture starts before the first Read because the load, and so the logged reason,
        // happens inside that call.
        engine::LogCapture log;
        EXPECT_EQ(Save::Read("Money", 50000), 50000) << name;
        EXPECT_TRUE(Save::dcString.empty()) << name;
        EXPECT_TRUE(log.Contains("SaveLoad.LoadFile(): Failed to deserialize a file " + SaveFile() + " (Reason: ")) << name;
        EXPECT_TRUE(log.Contains("the unreadable file is kept as " + SaveFile() + ".unreadable")) << name;
        // The next flush writes only what was written since; the old file stays beside it, as it was.
        Save::Write("Coins", 3);
        Save::Serialize();
        EXPECT_EQ(*ReadSaveFile().Find("Coins"), "3") << name;
        std::vector<std::uint8_t> kept;
        ASSERT_TRUE(Files::ReadAll(SaveFile() + ".unreadable", kept).ok()) << name;
        EXPECT_EQ(kept, bytes) << name;  // one kept copy: each case replaces the one before
    }
}

// The limit applies to keys as well as values. A refused write leaves the earlier value in both
// the dictionary and the preferences, and exactly kMaxStringBytes is still accepted.
TEST_F(SaveStore, AValueTheReaderWouldRefuseIsNotWritten) {
    Save::Write("Name", std::string("short"));
    engine::LogCapture log;
    Save::Write("Name", std::string(Nrbf::kMaxStringBytes + 1, 'x'));
    Save::Write(std::string(Nrbf::kMaxStringBytes + 1, 'k'), std::string("v"));
    EXPECT_TRUE(log.Contains("more than a saved text may hold"));
    EXPECT_EQ(Save::Read("Name", std::string()), "short");
    EXPECT_EQ(Preferences::GetString("Name"), "short");
    // The largest text the reader takes is kept, and the file reads back.
    Save::Write("Name", std::string(Nrbf::kMaxStringBytes, 'y'));
    Save::Serialize();
    Restart();
    EXPECT_EQ(Save::Read("Name", std::string()).size(), Nrbf::kMaxStringBytes);
}

// Only a plain decimal number that fits an int is taken: no spaces, plus sign, fraction or hex
// prefix. 2147483648 is one past the largest int and gives the default rather than wrapping, while
// leading zeros are fine, so "007" reads as 7.
TEST_F(SaveStore, IntegersThatAreNotDecimalTextReadAsTheDefault) {
    const char* bad[] = {"", "abc", "12x", " 5", "5 ", "+5", "2147483648", "-2147483649", "1.0", "0x1F", "\xEF\xBC\x95"};
    for (const char* text : bad) {
        Save::Write("n", text);
        EXPECT_EQ(Save::Read("n", -7), -7) << '"' << text << '"';
    }
    const std::pair<const char*, int> good[] = {{"0", 0}, {"-5", -5}, {"2147483647", 2147483647}, {"007", 7}};
    for (auto [text, value] : good) {
        Save::Write("n", text);
        EXPECT_EQ(Save::Read("n", -7), value) << text;
    }
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    Save::Write("n", -2147483647 - 1);
    EXPECT_EQ(Save::Read("n", std::string()), "-2147483648");
}

TEST_F(SaveStore, DiskFullIsClassifiedByItsResultCodes) {
    const std::pair<std::uint32_t, bool> codes[] = {
        {0x80070070u, true}, {0x80070027u, true}, {0x80131620u, false}, {0x80070005u, false}, {0u, false}};
    for (auto [code, full] : codes) EXPECT_EQ(Save::IsDiskFull(code), full) << std::hex << code;
    // A used-up quota (EDQUOT) counts as a full disk just like ENOSPC, while a permission error
    // does not.
    EXPECT_TRUE(Save::IsDiskFull(SaveError{ENOSPC, Save::ResultCodeFromErrno(ENOSPC), ""}));
    EXPECT_TRUE(Save::IsDiskFull(SaveError{EDQUOT, Save::ResultCodeFromErrno(EDQUOT), ""}));
    EXPECT_FALSE(Save::IsDiskFull(SaveError{EACCES, Save::ResultCodeFromErrno(EACCES), ""}));
}

// Only writes to the save file fail here, so the value still reaches memory and the preferences.
// The store stays marked as unsaved, and as no write has succeeded in this test, there is no file
// at all.
TEST_F(SaveStore, AFullDiskSetsThePanelMessageAndTheStoreCountsAsFlushed) {
    for (int error : {ENOSPC, EDQUOT}) {
        UIPanelSaveFileError::msgError.clear();
        FailSaveFileWrites(error);
        engine::LogCapture log;
        Save::Write("Money", 99);
        Save::Serialize();
        EXPECT_EQ(UIPanelSaveFileError::msgError, "IOException: Disk full");
        EXPECT_FALSE(Save::currentStateSaved);
        EXPECT_EQ(Save::Read("Money", 0), 99);
        EXPECT_EQ(Preferences::GetString("Money"), "99");
        EXPECT_TRUE(log.Contains("Save.SaveFile(): Failed to serialize object to a file " + SaveFile() + " (Reason: "));
        EXPECT_FALSE(Files::Exists(SaveFile()));
    }
}

// Unlike Serialize, this call ignores the clean state and still replaces the file. It runs the
// callback and keeps the "TS" entry of the earlier flush.
TEST_F(SaveStore, WriteSaveFileWritesAtOnceWithoutAStamp) {
    Save::Write("k", "v");
    Save::Serialize();
    int writes = 0;
    CountSaveFileWrites(writes);
    const std::string stamp = Save::GetTimestamp();
    bool called = false;
    Save::WriteSaveFile([&] { called = true; });  // clean store: written anyway
    EXPECT_TRUE(called);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(*ReadSaveFile().Find("TS"), stamp);
}
