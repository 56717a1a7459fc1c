/*
 * Builds, sorts, prints and compares failed-call errors, and holds the function that replaces an
 * owned descriptor.
 */
#include "files/SystemCallError.h"
#include "files/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorvaline {

void FileDescriptor::reset(int fd) noexcept
{
    // Resetting to the number already held must not close it, or the object would keep a closed
    // descriptor.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

SystemCallError SystemCallError::fromErrno(const char* call)
{
    return {call, errno > 0 ? errno : EIO};
}

bool SystemCallError::isPermissionDenied() const
{
    return error == EPERM || error == EACCES;
}

bool SystemCallError::isMissing() const
{
    return error == ENOENT || error == ENOTDIR;
}

bool SystemCallError::isNoSpace() const
{
    return isNoSpace(error);
}

bool SystemCallError::isNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string SystemCallError::describe() const
{
    return std::string(call) + ": " + std::strerror(error);
}

bool SystemCallError::operator==(const SystemCallError& other) const
{
    // The names are compared as text, because equal literals may have different addresses.
    return error == other.error && std::strcmp(call, other.call) == 0;
}

} // namespace sorvaline
