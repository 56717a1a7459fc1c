/*
 * Flushes a descriptor, or a path opened just for that purpose, with the strongest call the system
 * offers.
 */
#include "files/FullSync.h"

#include "files/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace sorvaline {

std::expected<void, SystemCallError> fullSyncDescriptor(int fd)
{
#ifdef F_FULLFSYNC
    // On Apple systems fsync may leave data in the drive's own cache; this call asks the drive to
    // flush it too.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return {};
#endif
    if (::fsync(fd) == 0)
        return {};
    return std::unexpected(SystemCallError::fromErrno("fsync"));
}

std::expected<void, SystemCallError> fullSyncPath(const std::filesystem::path& path)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::unexpected(SystemCallError::fromErrno("open"));
    return fullSyncDescriptor(fd.get());
}

} // namespace sorvaline
