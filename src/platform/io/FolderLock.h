#pragma once
// An exclusive lock on a folder for as long as the process holds it: two copies of the game on one data folder
// would overwrite each other's progress. The lock is an advisory lock (flock) on the file kFileName inside the
// folder, created when missing; it goes with the process however the process ends, so a crash never leaves
// the folder locked. The holder's process id is written into the file for the message of the one refused.
#include <string>

namespace engine {

class FolderLock {
public:
    enum class Result {
        Acquired,      // this process holds the folder now
        HeldElsewhere, // another process holds it; the error names the folder and that process
        Failed,        // the lock file cannot be created or locked; the error says why
    };
    static constexpr const char* kFileName = ".lock";

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { Release(); }

    // Creates the folder when missing. A lock already held by this object is released first.
    Result Acquire(const std::string& folder, std::string& error);
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace engine
