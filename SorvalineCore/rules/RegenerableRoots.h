#pragma once
// The roots under which regenerable output may be removed directly, and the canonical path form.
#include "files/FilePaths.h"
#include "system/PlatformLayout.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

struct DirectoryOwner {
    enum class Kind { owner, missing, symbolicLink, notDirectory, failed };
    Kind kind = Kind::failed;
    std::uint32_t uid = 0; // for `owner`
    bool operator==(const DirectoryOwner&) const = default;
};

struct RegenerableRoots {
    std::filesystem::path home;
    std::optional<std::filesystem::path> userTemp;
    std::optional<std::filesystem::path> claudeTemp;
    // Where this platform keeps the tool folders that home patterns name by their macOS place.
    std::vector<FolderCounterpart> folderCounterparts = {};
    // Where this platform's tools keep the folders of the keyed home patterns (PlatformLayout::toolPlaces).
    ToolPlaceTable toolPlaces = {};

    // Discovers the temporary roots for this process, as this machine's layout places and trusts them, and
    // where the layout keeps the tool folders of the home patterns.
    static RegenerableRoots discover(const std::filesystem::path& home);
    static RegenerableRoots discover(const std::filesystem::path& home, const PlatformLayout& layout);
    static DirectoryOwner directoryOwner(const std::filesystem::path& path);
    static std::optional<std::filesystem::path> validatedUserTemp(const std::filesystem::path& systemTemp);

    bool operator==(const RegenerableRoots&) const = default;
};

// True when the folder belongs to this process's user and nobody else can write into it (or is missing).
bool isPrivateToUser(const std::filesystem::path& path);

} // namespace sorvaline
