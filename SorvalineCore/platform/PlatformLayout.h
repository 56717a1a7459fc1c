#pragma once
// Every operating-system path the system relies on, for macOS and for Linux.
#include <QString>

#include <filesystem>
#include <vector>

namespace sorvaline {

struct PlatformLayout {
    enum class Kind { macOS, linuxDesktop };
    Kind kind = Kind::linuxDesktop;

    // Folders where unplugged volumes were mounted (macOS: /Volumes).
    std::vector<std::filesystem::path> volumeMountFolders;
    // Folders holding applications installed for everybody.
    std::vector<std::filesystem::path> applicationFolders;
    // The folder holding the users' home folders.
    std::filesystem::path usersFolder;
    // Where the settings domain of the bundle identifier is kept, for the given home folder.
    std::filesystem::path settingsFolder;
    // Program paths searched for optional tools, by tool name.
    std::vector<std::filesystem::path> dockerCandidates;
    std::vector<std::filesystem::path> ghCandidates;
    std::vector<std::filesystem::path> lsofCandidates;

    // Every absolute path prefixed with `root`, so tests can lay a layout over a temporary folder.
    static PlatformLayout forMacOS(const std::filesystem::path& home, const std::filesystem::path& root = "/");
    static PlatformLayout forLinux(const std::filesystem::path& home, const std::filesystem::path& root = "/");
    // The layout of the machine this process runs on.
    static PlatformLayout current(const std::filesystem::path& home);
};

} // namespace sorvaline
