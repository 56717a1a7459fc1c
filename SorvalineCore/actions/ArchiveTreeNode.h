#pragma once
// One entry of an lstat snapshot of a tree. Two snapshots of a location differ when anything below it
// was added, removed, renamed, replaced, grown or touched, so a location that changed while it was
// archived is never deleted.
#include "actions/ArchiveError.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

struct ArchiveTreeNode {
    std::string path;     // "." for the top, else the parent's path, "/" and the name
    std::uint16_t type = 0; // mode & S_IFMT: a folder, a regular file or a symbolic link
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0; // 0 for the top: its identity is compared on its own

    // `sourceUnreadable` when lstat fails, `unsupportedFile` for anything but a folder, file or link.
    static std::expected<ArchiveTreeNode, ArchiveError> read(const std::filesystem::path& url, const std::string& path);
    // Depth first, parent before children, names in ascending order; links are described, not followed.
    static std::expected<std::vector<ArchiveTreeNode>, ArchiveError> snapshot(const std::filesystem::path& url,
                                                                              const std::string& top = ".");

    bool operator==(const ArchiveTreeNode&) const = default;
};

} // namespace sorvaline
