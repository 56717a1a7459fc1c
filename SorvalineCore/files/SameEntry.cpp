#include "files/SameEntry.h"

#include <cerrno>

namespace sorvaline {

std::expected<FileStatus, SystemCallError> statusOfSameEntry(int folder, const char* name, dev_t device, ino_t inode)
{
    auto status = statusAt(folder, name, FollowLinks::no);
    if (!status)
        return status;
    if (status->stat.st_dev != device || status->stat.st_ino != inode)
        return std::unexpected(SystemCallError{"fstatat", ESTALE});
    return status;
}

} // namespace sorvaline
