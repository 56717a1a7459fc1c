#pragma once
// Re-creating the missing parent folders of restore targets, outermost first, and removing them again
// when the restore does not go ahead. Shared by the quarantine and the archive restore.
#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

struct MissingParentFailure {
    std::filesystem::path directory; // the folder that could not be created

    bool operator==(const MissingParentFailure&) const = default;
};

// The folders that do not exist, from the outermost missing ancestor down to `folder` itself. Anything
// at a path (a file or a link too) counts as existing.
std::vector<std::filesystem::path> missingAncestors(const std::filesystem::path& folder);

// Creates what is missing above each target, in target order; on the first failure removes everything
// it created and reports that folder. Returns the created folders.
std::expected<std::vector<std::filesystem::path>, MissingParentFailure>
recreateMissingParents(const std::vector<std::filesystem::path>& targets);

// rmdir of each folder, last first; only folders that are still empty go.
void removeCreatedDirectories(const std::vector<std::filesystem::path>& folders);

} // namespace sorvaline
