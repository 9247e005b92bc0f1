/*
 * Exercises whole-file reads and atomic writes, the removal of stale temporary files and the
 * folder lock against the real file system, mostly inside temporary folders. Many checks read a
 * file back and then list its folder, so that a leftover temporary file shows up as an extra name.
 * Failures come from an injected fault hook, from paths that really fail and from child processes
 * that are killed. The hook is set through a static call and outlives the test that set it unless
 * it is cleared. Children report through their exit status or a pipe, because an expectation that
 * fails in a forked child does not reach the parent's results.
 */
#include "platform/io/Files.h"
#include "platform/io/FolderLock.h"
#include "platform/io/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

using engine::FileResult;
using engine::Files;
using wrk::test::TempDir;

namespace {

// A failed read records a failure but does not stop the test; the caller then compares whatever
// the text holds.
std::string ReadText(const std::string& path) {
    std::string text;
    EXPECT_TRUE(Files::ReadAllText(path, text).ok()) << path;
    return text;
}

// Clears the hook when the test is left by any path, including the early return of a failed
// ASSERT. Otherwise the injected error would go on to hit the writes of later tests.
struct HookGuard {
    ~HookGuard() { Files::SetFaultHook(nullptr); }
};

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The directory iterator gives entries in no fixed order, so the list has to be sorted before
    // it can be compared with an expected one.
    std::sort(names.begin(), names.end());
    return names;
}

using NameList = std::vector<std::string>;

}  // namespace

TEST(Files, AtomicWriteCreatesAndReplacesWithoutLeavingATemporaryFile) {
    TempDir dir;
    const std::string path = dir / "data.bin";
    ASSERT_TRUE(Files::WriteAtomic(path, "first").ok());
    EXPECT_EQ(ReadText(path), "first");
    ASSERT_TRUE(Files::WriteAtomic(path, "second, longer than the first").ok());
    EXPECT_EQ(ReadText(path), "second, longer than the first");
    // Writing nothing is a valid write: the file stays, with length 0, and none of the longer text
    // before it may remain.
    ASSERT_TRUE(Files::WriteAtomic(path, "").ok());
    EXPECT_EQ(ReadText(path), "");
    EXPECT_EQ(Names(dir.path()), NameList{"data.bin"});
}

TEST(Files, AFailureAtAnyStepKeepsTheOldContent) {
    TempDir dir;
    const std::string path = dir / "strings";
    ASSERT_TRUE(Files::WriteAtomic(path, "old").ok());
    HookGuard guard;
    for (auto step : {Files::Step::Open, Files::Step::Write, Files::Step::Sync, Files::Step::Rename}) {
        // The hook is asked at each step and returns the errno to fail with, or 0 to go on. When
        // step is Sync, for example, Open and Write succeed first, so the failure comes with a
        // temporary file already on disk.
        Files::SetFaultHook([step](Files::Step s, const std::string&) { return s == step ? ENOSPC : 0; });
        FileResult r = Files::WriteAtomic(path, "new content");
        EXPECT_FALSE(r.ok()) << static_cast<int>(step);
        EXPECT_EQ(r.error, ENOSPC);
        EXPECT_TRUE(r.IsDiskFull());
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(ReadText(path), "old") << static_cast<int>(step);
        // The failed write must remove its own temporary file too; the loop reuses the folder, so
        // a leftover would also spoil the following rounds.
        EXPECT_EQ(Names(dir.path()), NameList{"strings"}) << static_cast<int>(step);
    }
}

TEST(Files, DiskFullClassification) {
    // A used-up quota counts as a full disk as well, since the user can deal with both by freeing
    // space. Error 0 means success and must not count.
    const std::pair<int, bool> cases[] = {{ENOSPC, true}, {EDQUOT, true}, {EACCES, false}, {EIO, false}, {0, false}};
    for (auto [error, full] : cases) {
        EXPECT_EQ(Files::IsDiskFullError(error), full) << error;
        EXPECT_EQ((FileResult{error, "x"}.IsDiskFull()), full) << error;
    }
    // A real failure that is not a full disk.
    FileResult missingFolder = Files::WriteAtomic("/nonexistent-folder-wrk/file", "x");
    // The write does not create missing parent folders; it reports ENOENT instead.
    EXPECT_EQ(missingFolder.error, ENOENT);
    EXPECT_FALSE(missingFolder.IsDiskFull());
}

TEST(Files, ReadAllReportsMissingAndOversizedFiles) {
    TempDir dir;
    // The vector starts with content to show that a failed read empties it and does not leave old
    // bytes that could pass for the file's.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_EQ(Files::ReadAll(dir / "missing", out).error, ENOENT);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(Files::WriteAtomic(dir / "big", std::string(1000, 'x')).ok());
    // The limit is inclusive: 1000 bytes are refused with a limit of 999 and accepted with 1000.
    EXPECT_EQ(Files::ReadAll(dir / "big", out, 999).error, EFBIG);
    EXPECT_TRUE(Files::ReadAll(dir / "big", out, 1000).ok());
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(Files::ReadAll(dir.path(), out).error, EISDIR);
}

TEST(Files, FolderOfTakesOnlySlashesAsSeparators) {
    // On this platform a backslash is an ordinary character in a file name, so files\strings is
    // one name inside /a/b. The root keeps its slash, and a bare name belongs to the current
    // folder.
    EXPECT_EQ(Files::FolderOf("/a/b/files\\strings"), "/a/b");
    EXPECT_EQ(Files::FolderOf("/top"), "/");
    EXPECT_EQ(Files::FolderOf("plain"), ".");
}

// A process killed while it rewrites a file leaves the old content or the new one, never a mixture.
TEST(Files, KilledWriterLeavesOldOrNewContent) {
    TempDir dir;
    const std::string path = dir / "victim";
    // The contents differ in both letter and length, so a mixed, cut or overlong file equals
    // neither of them.
    const std::string a(256 * 1024, 'a'), b(300 * 1024, 'b');
    ASSERT_TRUE(Files::WriteAtomic(path, a).ok());
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot return into the test runner and run
            // the remaining tests a second time.
            for (unsigned i = 0;; ++i) Files::WriteAtomic(path, (i & 1) ? a : b);
        }
        // The delay grows from 3 ms in round 0 to 47 ms in round 11, so that the kill lands at
        // different points of the write.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 4));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child has been waited for, so nothing can change the file during this read. The
        // folder is not listed here, because a killed writer may leave its temporary file behind.
        std::string text = ReadText(path);
        EXPECT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " bytes";
    }
}

// Two processes rewriting one file at once: each write has a temporary file of its own, so every read finds one
// of the two complete contents.
TEST(Files, ConcurrentWritersOfOneFileNeverMixTheirContent) {
    TempDir dir;
    const std::string path = dir / "files\\strings";
    const std::string a(64 * 1024, 'a'), b(80 * 1024, 'b');
    ASSERT_TRUE(Files::WriteAtomic(path, a).ok());
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            // Each child repeats its own content 300 times and counts the writes that fail. A
            // single failure, such as one writer renaming or removing the other's temporary file,
            // makes its exit status 1.
            for (int i = 0; i < 300; ++i) failures += Files::WriteAtomic(path, c == 0 ? a : b).ok() ? 0 : 1;
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
    const std::string text = ReadText(path);
    EXPECT_TRUE(text == a || text == b) << text.size() << " bytes";
    // Both writers have finished, so only the target may be left in the folder.
    EXPECT_EQ(Names(dir.path()), NameList{"files\\strings"});
}

// Only regular files are read: a FIFO would block the open until a writer comes, a device never ends.
TEST(Files, ReadRefusesWhatIsNotARegularFile) {
    TempDir dir;
    const std::string fifo = dir / "strings";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Old text is put in first to show that a refused read empties it.
    std::string text = "left over";
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        FileResult r = Files::ReadAllText(path, text);
        EXPECT_FALSE(r.ok()) << path;
        EXPECT_NE(r.message.find("not a regular file"), std::string::npos) << r.message;
        EXPECT_TRUE(text.empty());
    }
    // The atomic write replaces the FIFO with a regular file.
    ASSERT_TRUE(Files::WriteAtomic(fifo, "saved").ok());
    EXPECT_EQ(ReadText(fifo), "saved");
}

TEST(Files, StaleTemporaryFilesOfAPathAreRemovedAndNothingElse) {
    TempDir dir;
    const std::string path = dir / "files\\strings";
    struct Case {
        const char* name;
        bool temporary;  // one of the write's temporary names
        // Kept apart from the flag above because the two differ for files\strings.tmp, which the
        // cleanup removes although it does not have the form of a current temporary name.
        bool removed;
    };
    // A current temporary name is the file's own name followed by two groups of digits and .tmp.
    // The rows that must stay each break one part of this: a letter in place of a digit, an empty
    // group, something after .tmp, or another base name.
    const Case cases[] = {
        {"files\\strings.123.0.tmp", true, true},  // a writer killed mid-write
        {"files\\strings.9.41.tmp", true, true},
        {"files\\strings.tmp", false, true},  // the single name of earlier versions
        {"files\\strings", false, false},     // the file itself
        {"files\\strings.unreadable", false, false},
        {"files\\strings.1.x.tmp", false, false},
        {"files\\strings..1.tmp", false, false},
        {"files\\strings.1.2.tmp.keep", false, false},
        {"other.1.2.tmp", false, false},
    };
    NameList kept;
    for (const Case& c : cases) {
        ASSERT_TRUE(Files::WriteAtomic(dir / c.name, "x").ok()) << c.name;
        EXPECT_EQ(Files::IsTemporaryNameFor(c.name, "files\\strings"), c.temporary) << c.name;
        if (!c.removed) kept.push_back(c.name);
    }
    Files::RemoveStaleTemporaryFiles(path);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.path()), kept);
}

TEST(FolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    TempDir dir;
    const std::string folder = dir / "data";
    engine::FolderLock first;
    std::string error;
    ASSERT_EQ(first.Acquire(folder, error), engine::FolderLock::Result::Acquired) << error;
    // The folder did not exist before, so taking the lock must also create it.
    ASSERT_TRUE(std::filesystem::is_directory(folder));

    // Another process: refused, told which process holds the folder.
    auto tryInChild = [&](int expected) {
        // Exit status 1 means refused with a message that names the folder and the holding
        // process, 3 refused without those details, 0 acquired and 2 any other result. A child
        // that acquires the lock gives it up by exiting.
        pid_t child = ::fork();
        if (child == 0) {
            engine::FolderLock second;
            std::string message;
            const auto result = second.Acquire(folder, message);
            const bool named = message.find(folder) != std::string::npos &&
                               message.find(std::to_string(::getppid())) != std::string::npos;
            ::_exit(result == engine::FolderLock::Result::HeldElsewhere ? (named ? 1 : 3)
                    : result == engine::FolderLock::Result::Acquired    ? 0
                                                                        : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), expected);
    };
    tryInChild(1);
    first.Release();
    EXPECT_FALSE(first.held());
    tryInChild(0);

    // A holder that dies without letting go leaves the folder free.
    int ready[2];
    // The pipe orders the two processes: the holder sends its byte only after trying for the lock,
    // and the parent's read blocks until then. Without it the parent could try first and get the
    // lock itself.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        engine::FolderLock lock;
        std::string message;
        const char held = lock.Acquire(folder, message) == engine::FolderLock::Result::Acquired ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    // The released object can be used again, and a refusal leaves it able to try once more below.
    EXPECT_EQ(first.Acquire(folder, error), engine::FolderLock::Result::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The holder was killed and waited for before this call. Its lock goes away with the process,
    // so trying before the wait could still find the folder held.
    EXPECT_EQ(first.Acquire(folder, error), engine::FolderLock::Result::Acquired) << error;
}
