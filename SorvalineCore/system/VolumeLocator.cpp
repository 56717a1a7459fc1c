/*
 * Finds the mount point of the volume holding a path. On Apple systems statfs names it directly;
 * elsewhere the mount table is read and searched with the path's links resolved. Failed system
 * calls keep their own error, while a volume that can't be determined gives a VolumeLocatorError
 * with the path as the caller gave it.
 */
#include "system/VolumeLocator.h"

#include "files/FilePaths.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#if defined(__APPLE__)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace sorvaline {

QString VolumeLocatorError::description() const
{
    return QStringLiteral("Could not determine the volume for ") + QString::fromStdString(path.native())
        + QStringLiteral(".");
}

std::expected<std::filesystem::path, VolumeLocatorFailure> VolumeLocator::volumeURL(const std::filesystem::path& path)
{
#if defined(__APPLE__)
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return std::unexpected(VolumeLocatorFailure(SystemCallError::fromErrno("statfs")));
    // An empty mount name is reported as an error, so a caller never receives an empty path as a
    // volume.
    if (fs.f_mntonname[0] == '\0')
        return std::unexpected(VolumeLocatorFailure(VolumeLocatorError{path}));
    return std::filesystem::path(fs.f_mntonname);
#else
    const auto table = MountTable::read();
    // Without a table there is nothing to search, so this ends as the locator's own error.
    if (!table)
        return std::unexpected(VolumeLocatorError{path});
    return volumeURL(path, *table);
#endif
}

std::expected<std::filesystem::path, VolumeLocatorFailure> VolumeLocator::volumeURL(const std::filesystem::path& path,
                                                                                   const MountTable& mounts)
{
    // Resolved first, so that a link into another volume names the volume it leads to.
    const auto resolved = resolvedPathOrError(path);
    if (!resolved)
        return std::unexpected(VolumeLocatorFailure(resolved.error()));
    const MountTable::Entry* mount = mounts.holding(*resolved);
    if (!mount)
        return std::unexpected(VolumeLocatorFailure(VolumeLocatorError{path}));
    return mount->mountPoint;
}

} // namespace sorvaline
