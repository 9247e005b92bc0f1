/*
 * Reads whole regular files under a byte limit and replaces files by renaming a flushed temporary
 * over the target. Failures that end a read or a write come back as a FileResult built by Fail,
 * with errno taken before clean-up calls can overwrite it. CreateTemporary and IsTemporaryNameFor
 * rely on one name pattern, by which RemoveStaleTemporaryFiles recognises leftovers, so they must
 * change together. The fault hook is process-wide state that WriteAtomic consults before its open,
 * write, sync and rename steps.
 */
#include "platform/io/Files.h"

#include "platform/io/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace engine {
namespace {

// Never destroyed: the preferences may still write at process exit, after other statics are gone.
Files::FaultHook& Hook() {
    static auto* hook = new Files::FaultHook();
    return *hook;
}

// An empty hook counts as 0, so the real step runs; any other value is treated by WriteAtomic as
// that step's errno.
int Injected(Files::Step step, const std::string& path) {
    if (auto& hook = Hook()) return hook(step, path);
    return 0;
}

FileResult Fail(int error, std::string_view what, const std::string& path) {
    FileResult r;
    r.error = error;
    r.message = std::string(what) + " " + path + ": " + std::generic_category().message(error);
    return r;
}

// A signal can interrupt open before it finishes; only EINTR is retried, and errno is left for the
// caller to read.
int OpenRetry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::string_view FileNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The empty string is refused, so a temporary name with a missing process id or sequence number
// does not match.
bool AllDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Creates a temporary file of its own beside the target: O_EXCL, so a name another writer holds is never reused.
int CreateTemporary(const std::string& path, std::string& temp) {
    // Shared by all threads of the process, so two writers of one path draw different numbers.
    static std::atomic<unsigned long> sequence{0};
    const std::string prefix = path + "." + std::to_string(static_cast<long>(::getpid())) + ".";
    for (;;) {
        temp = prefix + std::to_string(sequence.fetch_add(1)) + ".tmp";
        int fd = OpenRetry(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // EEXIST can come from a leftover of a killed process that had the same process id; the
        // next number is tried. Other errors go back with errno intact.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

}  // namespace

bool FileResult::IsDiskFull() const { return Files::IsDiskFullError(error); }

bool Files::IsDiskFullError(int error) { return error == ENOSPC || error == EDQUOT; }

void Files::SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

// stat follows links, so a link whose target is gone counts as absent.
bool Files::Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool Files::IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "saves/a.json" gives "saves", "/a.json" gives "/" and "a.json" gives ".", so the result can
// always be opened as a folder.
std::string Files::FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

FileResult Files::ReadAll(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
    out.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer: the type is checked before anything blocks.
    int fd = OpenRetry(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(errno, "cannot open", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so it is saved first.
        int e = errno;
        ::close(fd);
        return Fail(e, "cannot inspect", path);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail(EISDIR, "cannot read", path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        FileResult r = Fail(EINVAL, "cannot read", path);
        // The system's text for EINVAL would not tell the reader what is wrong, so only the
        // message is replaced; the error code stays.
        r.message = "cannot read " + path + ": not a regular file";
        return r;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Refuses an oversized file before any memory is reserved for it, which also bounds the
    // reserve below.
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return Fail(EFBIG, "too large to read", path);
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            out.clear();
            return Fail(e, "cannot read", path);
        }
        if (n == 0) break;
        // The size from fstat is only a snapshot: a file can grow while it is read, so the limit
        // is checked again for each block. A file of exactly maxBytes still passes.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            out.clear();
            return Fail(EFBIG, "too large to read", path);
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return {};
}

FileResult Files::ReadAllText(const std::string& path, std::string& out, std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadAll(path, bytes, maxBytes);
    // ReadAll leaves its buffer empty on failure, so the text is emptied too and never holds part
    // of a file.
    out.assign(bytes.begin(), bytes.end());
    return r;
}

FileResult Files::WriteAtomic(const std::string& path, std::string_view text) {
    return WriteAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FileResult Files::WriteAtomic(const std::string& path, std::span<const std::uint8_t> data) {
    // This name only serves the message of an injected open failure; CreateTemporary replaces it
    // with the real one.
    std::string temp = path + ".tmp";
    if (int e = Injected(Step::Open, path)) return Fail(e, "cannot create", temp);
    int fd = CreateTemporary(path, temp);
    if (fd < 0) return Fail(errno, "cannot create", temp);

    // For failures while fd is still open. The errno arrives by value, so close and unlink cannot
    // change what is reported.
    auto abandon = [&](int e, std::string_view what) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(e, what, temp);
    };

    if (int e = Injected(Step::Write, path)) return abandon(e, "cannot write");
    std::size_t done = 0;
    // write may take fewer bytes than asked: if 60 of 100 are accepted, the next call starts at
    // offset 60 and asks for 40.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno, "cannot write");
        }
        done += static_cast<std::size_t>(n);
    }

    if (int e = Injected(Step::Sync, path)) return abandon(e, "cannot flush");
    // The content must reach the disk before the rename; otherwise a crash could leave the
    // target's name on incomplete data.
    if (::fsync(fd) != 0) return abandon(errno, "cannot flush");
    // abandon is not used from here on, because it would close the descriptor a second time, and
    // its number may by then belong to another thread's file.
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return Fail(e, "cannot close", temp);
    }

    if (int e = Injected(Step::Rename, path)) {
        ::unlink(temp.c_str());
        return Fail(e, "cannot replace", path);
    }
    // rename swaps the name in one step, so a reader opening the path finds either the old file or
    // the new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return Fail(e, "cannot replace", path);
    }

    // Make the rename itself durable. Some file systems cannot flush a folder; the new content is in
    // place either way, so this step does not fail the write.
    int dir = OpenRetry(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// For the target "save.json", "save.json.812.3.tmp" leaves "812.3", two runs of digits, and
// matches; "save.json.bak.tmp" leaves "bak", which has no dot, and does not.
bool Files::IsTemporaryNameFor(std::string_view name, std::string_view targetName) {
    // <target>.<pid>.<sequence>.tmp
    if (name.size() <= targetName.size() + 1 || name.substr(0, targetName.size()) != targetName ||
        name[targetName.size()] != '.')
        return false;
    std::string_view rest = name.substr(targetName.size() + 1);
    if (rest.size() < 4 || rest.substr(rest.size() - 4) != ".tmp") return false;
    rest.remove_suffix(4);
    const auto dot = rest.find('.');
    return dot != std::string_view::npos && AllDigits(rest.substr(0, dot)) && AllDigits(rest.substr(dot + 1));
}

void Files::RemoveStaleTemporaryFiles(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string_view target = FileNameOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    // Names are collected first and deleted after the folder is closed, so the listing is not
    // changed while it is being read.
    std::vector<std::string> stale;
    const std::string older = std::string(target) + ".tmp";  // the one name earlier versions used
    while (const dirent* entry = ::readdir(dir))
        if (IsTemporaryNameFor(entry->d_name, target) || entry->d_name == older) stale.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const auto& name : stale) ::unlink(Paths::Join(folder, name).c_str());
}

}  // namespace engine
