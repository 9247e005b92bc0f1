#pragma once
// Whole-file reads and atomic whole-file writes.
//
// WriteAtomic writes a temporary file beside the target (same folder, a name of its own for each write:
// name + "." + process id + "." + sequence number + ".tmp"), flushes it to the disk, renames it over the target
// and flushes the folder, so a crash or a full disk leaves either the old content or the new one, never a
// mixture, and two writers of one file never share a temporary file. Reads open only regular files (a FIFO or a
// device at the path is refused at once instead of blocking). Paths are taken as plain text: only '/'
// separates folders.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileResult {
    int error = 0;        // errno of the failed step, 0 on success
    std::string message;  // what failed, with the system's text for the errno

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    // A full disk or an exhausted quota.
    bool IsDiskFull() const;
};

class Files {
public:
    // The steps of an atomic write at which a test can inject a failure.
    enum class Step { Open, Write, Sync, Rename };
    // Returns 0 to let the step run, or an errno to make it fail with that errno.
    using FaultHook = std::function<int(Step step, const std::string& targetPath)>;

    static constexpr std::size_t kDefaultMaxReadBytes = 64u << 20;

    static bool Exists(const std::string& path);
    // A regular file (not a folder, FIFO, socket or device) is at the path, or a link to one.
    static bool IsRegularFile(const std::string& path);
    // Reads the whole file; fails with EFBIG when it is larger than maxBytes.
    static FileResult ReadAll(const std::string& path, std::vector<std::uint8_t>& out,
                              std::size_t maxBytes = kDefaultMaxReadBytes);
    static FileResult ReadAllText(const std::string& path, std::string& out,
                                  std::size_t maxBytes = kDefaultMaxReadBytes);

    static FileResult WriteAtomic(const std::string& path, std::span<const std::uint8_t> data);
    static FileResult WriteAtomic(const std::string& path, std::string_view text);

    // Whether a file name is one of WriteAtomic's temporary names for the target's file name.
    static bool IsTemporaryNameFor(std::string_view name, std::string_view targetName);
    // Deletes the temporary files that writers of this path left behind when they were killed. Only for a
    // process that knows no other one writes the file (it holds the folder's lock).
    static void RemoveStaleTemporaryFiles(const std::string& path);
    // Folder part of a path (text before the last '/'), "." when there is none.
    static std::string FolderOf(const std::string& path);

    static bool IsDiskFullError(int error);

    // Test hook: consulted before each step of every atomic write. Pass nullptr to remove it.
    static void SetFaultHook(FaultHook hook);
};

}  // namespace engine
