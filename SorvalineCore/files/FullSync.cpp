#include "files/FullSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sorvaline {

namespace {

std::error_code posixErrorFromErrno()
{
    const int code = errno;
    return std::error_code(code > 0 ? code : EIO, std::generic_category());
}

} // namespace

std::expected<void, std::error_code> fullSyncDescriptor(int fd)
{
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return {};
#endif
    if (::fsync(fd) == 0)
        return {};
    return std::unexpected(posixErrorFromErrno());
}

std::expected<void, std::error_code> fullSyncPath(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(posixErrorFromErrno());
    const auto synced = fullSyncDescriptor(fd);
    ::close(fd);
    return synced;
}

} // namespace sorvaline
