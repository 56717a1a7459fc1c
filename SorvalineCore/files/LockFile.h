#pragma once
// The companion lock file of a store file: only its existence and its flock matter, nothing is written.
#include "files/FileLockError.h"

#include <expected>
#include <filesystem>

namespace sorvaline {

// The lock file that guards `guarded`: its path with ".lock" appended.
std::filesystem::path lockFilePath(const std::filesystem::path& guarded);

// Opens (creating it and its folder when needed) a regular file owned by this user, read-write and
// close-on-exec. A link, a folder or another user's file at the path is refused, never replaced.
// The caller owns the descriptor.
std::expected<int, FileLockError> openLockFile(const std::filesystem::path& url);

} // namespace sorvaline
