/*
 * Classifies a path from a single status lookup.
 */
#include "system/OpenFileProbe.h"

#include "files/FileStatus.h"

namespace sorvaline::OpenFileProbe {

PathKind pathKind(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::no);
    if (!status)
        return PathKind::missing;
    if (status->isDirectory())
        return PathKind::directory;
    if (S_ISREG(status->stat.st_mode))
        return PathKind::regularFile;
    // A symbolic link ends here, even one to a directory, as do sockets, pipes and devices.
    return PathKind::other;
}

} // namespace sorvaline::OpenFileProbe
