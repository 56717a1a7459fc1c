/*
 * Finds command-line tools by testing candidate paths in order, and tells whether the developer
 * tools are installed.
 */
#include "system/ToolLocator.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"

#include <unistd.h>

namespace sorvaline {

bool isExecutableFile(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::yes);
    // Execute permission on a folder means it may be searched, so folders are ruled out before the
    // access test.
    if (!status || status->isDirectory())
        return false;
    return permitsAccess(path, X_OK);
}

std::optional<std::filesystem::path> ToolLocator::locate() const
{
    // With an empty test function no candidate passes and nothing is found.
    for (const auto& candidate : candidates)
        if (isExecutable && isExecutable(candidate))
            return candidate;
    return std::nullopt;
}

std::vector<std::filesystem::path> ToolLocator::ghCandidates()
{
    // Worked out on the first call and kept; the docker list depends on the home and is built anew
    // each time.
    static const auto candidates = PlatformLayout::current({}).ghCandidates;
    return candidates;
}

std::vector<std::filesystem::path> ToolLocator::dockerCandidates(const std::filesystem::path& home)
{
    return PlatformLayout::current(home).dockerCandidates;
}

bool commandLineToolsInstalled(const ShellRunning& shell, const PlatformLayout& layout)
{
    if (layout.gitExecutable)
        return isExecutableFile(*layout.gitExecutable);
    const auto outcome = shell.run(QStringLiteral("xcode-select"), {QStringLiteral("-p")});
    // A command that could not be run counts as not installed.
    return outcome && outcome->status == 0;
}

} // namespace sorvaline
