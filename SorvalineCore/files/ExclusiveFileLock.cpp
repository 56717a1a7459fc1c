/*
 * Ties an flock on a lock file to the life of a movable object. acquire() waits for the lock,
 * while tryAcquire() returns an empty optional when another holder has it. The descriptor stands
 * for ownership: a move leaves -1 behind, so the lock is released once, by the last owner.
 */
#include "files/ExclusiveFileLock.h"

#include "files/LockFile.h"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace sorvaline {

std::expected<ExclusiveFileLock, FileLockError> ExclusiveFileLock::acquire(const std::filesystem::path& lockFile)
{
    auto fd = openLockFile(lockFile);
    if (!fd)
        return std::unexpected(fd.error());
    while (::flock(*fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        ::close(*fd);
        return std::unexpected(FileLockError{lockFile});
    }
    return ExclusiveFileLock(*fd);
}

std::expected<std::optional<ExclusiveFileLock>, FileLockError>
ExclusiveFileLock::tryAcquire(const std::filesystem::path& lockFile)
{
    auto fd = openLockFile(lockFile);
    if (!fd)
        return std::unexpected(fd.error());
    if (::flock(*fd, LOCK_EX | LOCK_NB) == 0)
        return std::optional<ExclusiveFileLock>(ExclusiveFileLock(*fd));
    // Saved first, since close() may change errno.
    const int code = errno;
    ::close(*fd);
    // An interrupted attempt counts as not obtained and is not retried; other codes are real
    // failures.
    if (code == EWOULDBLOCK || code == EINTR)
        return std::optional<ExclusiveFileLock>();
    return std::unexpected(FileLockError{lockFile});
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept
{
    if (this != &other) {
        // Lets go of the lock already held, which would otherwise leak with its descriptor.
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    reset();
}

void ExclusiveFileLock::reset()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace sorvaline
