#pragma once
// A worktree folder that git lists for a repository, and how its ignored files divide into build
// output (recreated by tools) and everything else (kept).
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct LinkedWorktree {
    std::filesystem::path url;            // standardized
    std::filesystem::path repo;           // the repository whose listing names it
    std::optional<QString> listedBranch;  // short name; none when detached
    bool isLockedByGit = false;

    struct ArtifactSplit {
        std::vector<std::filesystem::path> others;      // kept; includes paths outside the worktree
        std::vector<std::filesystem::path> buildOutput; // inside a build-output folder of the worktree
        bool operator==(const ArtifactSplit&) const = default;
    };
    // Both lists keep the input's order and its duplicates.
    static ArtifactSplit artifactFolders(const std::vector<std::filesystem::path>& ignored,
                                         const std::filesystem::path& worktree);

    bool operator==(const LinkedWorktree&) const = default;
};

// The paths at which something (a file, folder or link) still exists, in order.
std::vector<std::filesystem::path> existingURLs(const std::vector<std::filesystem::path>& urls);

} // namespace sorvaline
