/*
 * Reads an entry's status afresh and passes it on only if its identity still matches; a failed
 * lookup keeps its own error.
 */
#include "files/SameEntry.h"

#include <cerrno>

namespace sorvaline {

std::expected<FileStatus, SystemCallError> statusOfSameEntry(int folder, const char* name, const FileIdentity& expected)
{
    auto status = statusAt(folder, name, FollowLinks::no);
    if (!status)
        return status;
    if (!(FileIdentity::of(status->stat) == expected))
        return std::unexpected(SystemCallError{"fstatat", ESTALE});
    return status;
}

} // namespace sorvaline
