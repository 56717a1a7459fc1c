#pragma once
// Which folders make up the applications part and the user's files part of the start-up disk.
#include "platform/PlatformLayout.h"
#include "system/MountTable.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvaline {

class DiskParts {
public:
    DiskParts() = delete;

    // Home children that belong to other parts: the system data library and the user's applications.
    static const std::set<std::string>& skippedHomeNames();

    static std::vector<std::filesystem::path> appsRoots(const PlatformLayout& layout, const std::filesystem::path& home);
    // The home's visible children, the trash and cloud folders, the shared folders and the other
    // users' homes, once each, dropping links and folders on another volume than the home.
    static std::vector<std::filesystem::path> yourFilesRoots(const PlatformLayout& layout,
                                                             const std::filesystem::path& home,
                                                             const std::vector<std::filesystem::path>& otherUsers);
    // The first of several spellings of one path survives.
    static std::vector<std::filesystem::path> uniqueByPath(const std::vector<std::filesystem::path>& paths);
    // False for a symbolic link, and for an entry on another device than the home; true when unsure.
    static bool isOnHomeVolume(const std::filesystem::path& root, const std::filesystem::path& home);
    // Whether the folder (a final link followed) lies on the file system that holds the home, whose used
    // space the accounting explains: on the home's device, or on another mount of the same file system
    // in `mounts`. True when unsure.
    static bool isOnHomeFileSystem(const std::filesystem::path& root, const std::filesystem::path& home,
                                   const std::optional<MountTable>& mounts);

    // The names in a folder, one level, hidden ones included; none when it cannot be listed.
    static std::vector<std::string> folderNames(const std::filesystem::path& folder);
};

} // namespace sorvaline
