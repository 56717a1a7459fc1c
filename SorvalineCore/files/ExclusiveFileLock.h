#pragma once
// A blocking exclusive flock on a lock file, held for one read-merge-write of the file it guards.
#include "files/FileLockError.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace sorvaline {

class ExclusiveFileLock {
public:
    // Waits without a time-out; EINTR is retried, any other flock failure is `unavailable`.
    static std::expected<ExclusiveFileLock, FileLockError> acquire(const std::filesystem::path& lockFile);
    // One attempt that never waits: none when another open of the file holds the lock (or a signal cut
    // the attempt short); any other failure is `unavailable`.
    static std::expected<std::optional<ExclusiveFileLock>, FileLockError>
    tryAcquire(const std::filesystem::path& lockFile);

    ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
    // Unlocks and closes.
    ~ExclusiveFileLock();

private:
    explicit ExclusiveFileLock(int fd) : fd_(fd) {}
    void reset();
    int fd_ = -1;
};

} // namespace sorvaline
