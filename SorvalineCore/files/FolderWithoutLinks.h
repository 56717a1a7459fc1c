#pragma once
// Opens a folder by an absolute path in which no component may be a link: what is opened is the folder
// that really lies at that path, whatever links another process may have put on the way (ELOOP then).
#include "files/FileDescriptor.h"
#include "files/SystemCallError.h"

#include <expected>
#include <filesystem>

namespace sorvaline {

// An absolute path without "." or ".." components (EINVAL otherwise). openat2 with RESOLVE_NO_SYMLINKS
// on Linux, else one component at a time with O_NOFOLLOW.
std::expected<FileDescriptor, SystemCallError> openFolderWithoutLinks(const std::filesystem::path& folder);

} // namespace sorvaline
