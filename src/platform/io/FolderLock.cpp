#include "platform/io/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/io/Paths.h"

namespace engine {

FolderLock::Result FolderLock::Acquire(const std::string& folder, std::string& error) {
    Release();
    if (!Paths::EnsureDirectory(folder)) {
        error = "cannot create the folder " + folder;
        return Result::Failed;
    }
    const std::string file = Paths::Join(folder, kFileName);
    int fd;
    do fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "cannot open " + file + ": " + std::generic_category().message(errno);
        return Result::Failed;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) {
            char buffer[32] = {};
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            std::string_view holder(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.remove_suffix(1);
            error = "the game is already running with the folder " + folder +
                    (holder.empty() ? std::string() : " (process " + std::string(holder) + ")");
            ::close(fd);
            return Result::HeldElsewhere;
        }
        error = "cannot lock " + file + ": " + std::generic_category().message(e);
        ::close(fd);
        return Result::Failed;
    }
    // A refused process that reads the file while it is rewritten here finds no number and names no process.
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;  // the process id only makes the message of a refused copy clearer
    }
    fd_ = fd;
    return Result::Acquired;
}

void FolderLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

}  // namespace engine
