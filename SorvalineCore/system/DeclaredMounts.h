#pragma once
// The mount points the system is told to mount a file system on (fstab lines, systemd mount units),
// whether or not anything is mounted there now.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvaline {

// The absolute mount points of an fstab text, escapes (\040) decoded; swap and "none" left out.
std::vector<std::filesystem::path> fileSystemTableMountPoints(std::string_view text);
// The "Where=" of a mount unit's text, when it names an absolute path.
std::optional<std::filesystem::path> mountUnitWhere(std::string_view text);

// Every mount point the tables and the "*.mount" units directly in the folders name. None when a table
// or folder that exists cannot be read: a mount point missed would make an unplugged disk look gone.
std::optional<std::vector<std::filesystem::path>> declaredMountPoints(const std::vector<std::filesystem::path>& tables,
                                                                      const std::vector<std::filesystem::path>& unitFolders);

} // namespace sorvaline
