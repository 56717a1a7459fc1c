#pragma once
// Worktree folders whose repository is gone, and the notes that keep git's stale worktree records
// from being pruned while they may still matter.
#include "model/ScanItem.h"
#include "sources/MeasurePath.h"
#include "sources/WorktreeEntry.h"
#include "system/PlatformLayout.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline::WorktreeOrphans {

enum class Verdict { orphan, linked, undecided };

// One folder that holds a ".git" file. A git directory on an unplugged disk counts as linked.
Verdict judge(const std::filesystem::path& folder, const PlatformLayout& layout);

struct Found {
    std::vector<std::filesystem::path> orphans; // in input order
    bool undecided = false;                     // the walk failed or some folder could not be judged
    bool operator==(const Found&) const = default;
};
Found find(const std::vector<std::filesystem::path>& gitFileFolders, bool walkFailed, const PlatformLayout& layout);

// Why the stale records of one repository must not be pruned yet, or none.
std::optional<QString> staleRecordNote(const std::vector<WorktreeEntry>& stale, const std::filesystem::path& repository,
                                       const std::vector<std::filesystem::path>& gitFileFolders,
                                       const PlatformLayout& layout);

// The locked item of a ".claude/worktrees" folder git does not list; its origin is left empty.
ScanItem unregisteredFolderItem(const std::filesystem::path& folder, const Measuring& measuring = {});

} // namespace sorvaline::WorktreeOrphans
