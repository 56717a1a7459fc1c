#pragma once
// Finds an optional command-line tool as the first executable file among fixed candidate paths.
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace sorvaline {

// Something exists at the path (links followed), it is not a folder, and this user may execute it.
bool isExecutableFile(const std::filesystem::path& path);

struct ToolLocator {
    using ExecutableTest = std::function<bool(const std::filesystem::path&)>;

    std::vector<std::filesystem::path> candidates;
    ExecutableTest isExecutable = defaultTest();

    // The first candidate that passes the test, unchanged; later ones are not asked.
    std::optional<std::filesystem::path> locate() const;

    // This machine's candidate lists, from its PlatformLayout.
    static std::vector<std::filesystem::path> ghCandidates();
    static std::vector<std::filesystem::path> dockerCandidates(const std::filesystem::path& home);

    static ExecutableTest defaultTest() { return &isExecutableFile; }
};

// Whether the command-line developer tools are there: "xcode-select -p" ends with status 0, or,
// where the layout names a git executable instead, that file is executable.
bool commandLineToolsInstalled(const ShellRunning& shell, const PlatformLayout& layout = PlatformLayout::current({}));

} // namespace sorvaline
