/*
 * Divides ignored paths by whether a build-output folder name occurs below the worktree, comparing
 * whole path components. A separate helper filters a path list down to what still exists on disk.
 */
#include "sources/LinkedWorktree.h"

#include "sources/ArtifactKind.h"
#include "sources/EntryKind.h"
#include "sources/WorktreeDiscovery.h"

#include <string>

namespace sorvaline {

namespace {

std::vector<std::string> components(const std::filesystem::path& url)
{
    std::vector<std::string> out;
    for (const auto& part : WorktreeDiscovery::standardized(url))
        out.push_back(part.native());
    return out;
}

} // namespace

LinkedWorktree::ArtifactSplit LinkedWorktree::artifactFolders(const std::vector<std::filesystem::path>& ignored,
                                                              const std::filesystem::path& worktree)
{
    const auto& names = ArtifactKind::folderNames();
    const std::vector<std::string> base = components(worktree);
    ArtifactSplit split;
    for (const auto& url : ignored) {
        const std::vector<std::string> parts = components(url);
        bool buildOutput = false;
        // Whole components keep "/w/app2" out of "/w/app", and the size check keeps std::equal
        // within bounds. The search starts below the worktree, so if "build" is a listed name,
        // "/build/app/notes" in worktree "/build/app" still lands in others.
        if (parts.size() > base.size() && std::equal(base.begin(), base.end(), parts.begin()))
            for (std::size_t i = base.size(); i < parts.size() && !buildOutput; ++i)
                buildOutput = names.contains(parts[i]);
        (buildOutput ? split.buildOutput : split.others).push_back(url);
    }
    return split;
}

std::vector<std::filesystem::path> existingURLs(const std::vector<std::filesystem::path>& urls)
{
    std::vector<std::filesystem::path> out;
    for (const auto& url : urls)
        if (entryKind(url) != EntryKind::missing)
            out.push_back(url);
    return out;
}

} // namespace sorvaline
