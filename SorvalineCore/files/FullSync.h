#pragma once
// Forcing written data to stable storage before a writer reports success.
#include "files/SystemCallError.h"

#include <expected>
#include <filesystem>

namespace sorvaline {

// F_FULLFSYNC where the system has it, else (or when it fails) fsync.
std::expected<void, SystemCallError> fullSyncDescriptor(int fd);
// Opens a file or a folder read-only, syncs it and closes it; a sync failure is reported after the close.
std::expected<void, SystemCallError> fullSyncPath(const std::filesystem::path& path);

} // namespace sorvaline
