#pragma once
// Forcing written data to stable storage before a writer reports success.
#include <expected>
#include <filesystem>
#include <system_error>

namespace sorvaline {

// F_FULLFSYNC where the system has it, else (or when it fails) fsync. The error carries a POSIX code.
std::expected<void, std::error_code> fullSyncDescriptor(int fd);
// Opens a file or a folder read-only, syncs it and closes it; a sync failure is reported after the close.
std::expected<void, std::error_code> fullSyncPath(const std::filesystem::path& path);

} // namespace sorvaline
