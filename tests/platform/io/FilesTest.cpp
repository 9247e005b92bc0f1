#include "platform/io/Files.h"
#include "platform/io/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

using engine::FileResult;
using engine::Files;
using wrk::test::TempDir;

namespace {

std::string ReadText(const std::string& path) {
    std::string text;
    EXPECT_TRUE(Files::ReadAllText(path, text).ok()) << path;
    return text;
}

struct HookGuard {
    ~HookGuard() { Files::SetFaultHook(nullptr); }
};

}  // namespace

TEST(Files, AtomicWriteCreatesAndReplacesWithoutLeavingATemporaryFile) {
    TempDir dir;
    const std::string path = dir / "data.bin";
    ASSERT_TRUE(Files::WriteAtomic(path, "first").ok());
    EXPECT_EQ(ReadText(path), "first");
    ASSERT_TRUE(Files::WriteAtomic(path, "second, longer than the first").ok());
    EXPECT_EQ(ReadText(path), "second, longer than the first");
    ASSERT_TRUE(Files::WriteAtomic(path, "").ok());
    EXPECT_EQ(ReadText(path), "");
    EXPECT_FALSE(Files::Exists(Files::TempPathFor(path)));
}

TEST(Files, AFailureAtAnyStepKeepsTheOldContent) {
    TempDir dir;
    const std::string path = dir / "strings";
    ASSERT_TRUE(Files::WriteAtomic(path, "old").ok());
    HookGuard guard;
    for (auto step : {Files::Step::Open, Files::Step::Write, Files::Step::Sync, Files::Step::Rename}) {
        Files::SetFaultHook([step](Files::Step s, const std::string&) { return s == step ? ENOSPC : 0; });
        FileResult r = Files::WriteAtomic(path, "new content");
        EXPECT_FALSE(r.ok()) << static_cast<int>(step);
        EXPECT_EQ(r.error, ENOSPC);
        EXPECT_TRUE(r.IsDiskFull());
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(ReadText(path), "old") << static_cast<int>(step);
        EXPECT_FALSE(Files::Exists(Files::TempPathFor(path))) << static_cast<int>(step);
    }
}

TEST(Files, DiskFullClassification) {
    const std::pair<int, bool> cases[] = {{ENOSPC, true}, {EDQUOT, true}, {EACCES, false}, {EIO, false}, {0, false}};
    for (auto [error, full] : cases) {
        EXPECT_EQ(Files::IsDiskFullError(error), full) << error;
        EXPECT_EQ((FileResult{error, "x"}.IsDiskFull()), full) << error;
    }
    // A real failure that is not a full disk.
    FileResult missingFolder = Files::WriteAtomic("/nonexistent-folder-wrk/file", "x");
    EXPECT_EQ(missingFolder.error, ENOENT);
    EXPECT_FALSE(missingFolder.IsDiskFull());
}

TEST(Files, ReadAllReportsMissingAndOversizedFiles) {
    TempDir dir;
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_EQ(Files::ReadAll(dir / "missing", out).error, ENOENT);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(Files::WriteAtomic(dir / "big", std::string(1000, 'x')).ok());
    EXPECT_EQ(Files::ReadAll(dir / "big", out, 999).error, EFBIG);
    EXPECT_TRUE(Files::ReadAll(dir / "big", out, 1000).ok());
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(Files::ReadAll(dir.path(), out).error, EISDIR);
}

TEST(Files, FolderOfTakesOnlySlashesAsSeparators) {
    EXPECT_EQ(Files::FolderOf("/a/b/files\\strings"), "/a/b");
    EXPECT_EQ(Files::FolderOf("/top"), "/");
    EXPECT_EQ(Files::FolderOf("plain"), ".");
}

// A process killed while it rewrites a file leaves the old content or the new one, never a mixture.
TEST(Files, KilledWriterLeavesOldOrNewContent) {
    TempDir dir;
    const std::string path = dir / "victim";
    const std::string a(256 * 1024, 'a'), b(300 * 1024, 'b');
    ASSERT_TRUE(Files::WriteAtomic(path, a).ok());
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i) Files::WriteAtomic(path, (i & 1) ? a : b);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 4));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string text = ReadText(path);
        EXPECT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " bytes";
    }
}
