/*
 * Judges folders and git records that no longer match each other. A folder is an orphan when the
 * git directory it names is gone from a connected disk; a record is stale when its folder is gone
 * in the same way. What cannot be established is reported as undecided or as a note, never as an
 * orphan.
 */
#include "sources/WorktreeOrphans.h"

#include "sources/PathState.h"
#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeGitDir.h"
#include "sources/WorktreeItems.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline::WorktreeOrphans {

Verdict judge(const std::filesystem::path& folder, const PlatformLayout& layout)
{
    const auto gitDir = WorktreeGitDir::resolve(folder);
    if (!gitDir)
        return Verdict::undecided;
    switch (pathState(*gitDir)) {
    case PathState::exists: return Verdict::linked;
    case PathState::missing:
        switch (diskStateOf(*gitDir, layout)) {
        case DiskState::connected: return Verdict::orphan;
        // The git directory may come back with its disk, so the folder still counts as linked.
        case DiskState::disconnected: return Verdict::linked;
        case DiskState::unknown: return Verdict::undecided;
        }
        return Verdict::undecided;
    case PathState::unreadable: return Verdict::undecided;
    }
    return Verdict::undecided;
}

// One undecided folder, or a failed walk, marks the whole result, since the list of orphans may
// then be incomplete; the orphans already found are kept.
Found find(const std::vector<std::filesystem::path>& gitFileFolders, bool walkFailed, const PlatformLayout& layout)
{
    Found found;
    found.undecided = walkFailed;
    for (const auto& folder : gitFileFolders) {
        switch (judge(folder, layout)) {
        case Verdict::orphan: found.orphans.push_back(folder); break;
        case Verdict::linked: break;
        case Verdict::undecided: found.undecided = true; break;
        }
    }
    return found;
}

// Gives the first reason to leave the records alone, or none. Moved folders come first: their
// records look stale although the worktree still exists elsewhere.
std::optional<QString> staleRecordNote(const std::vector<WorktreeEntry>& stale, const std::filesystem::path& repository,
                                       const std::vector<std::filesystem::path>& gitFileFolders,
                                       const PlatformLayout& layout)
{
    if (hasMovedListedWorktree(stale, repository, gitFileFolders))
        return Copy::listedWorktreeFolderMoved();
    for (const auto& entry : stale)
        if (!entry.branch)
            return Copy::listedWorktreeNoBranch();
    // A record is stale only when its folder's disk is known to be connected: git's prune would
    // otherwise drop a worktree that comes back with its disk.
    bool unknown = false;
    for (const auto& entry : stale) {
        switch (diskStateOf(entry.path, layout, true)) {
        case DiskState::connected: break;
        // A disconnected disk is certain and returns at once, while an unknown one waits until the
        // loop ends, so the order of the entries does not change the note.
        case DiskState::disconnected: return Copy::listedWorktreeDiskNot();
        case DiskState::unknown: unknown = true; break;
        }
    }
    if (unknown)
        return Copy::listedWorktreeDiskUnknown();
    return std::nullopt;
}

// This item is for show: it carries an action, but its safety is locked whatever the measurement
// finds.
ScanItem unregisteredFolderItem(const std::filesystem::path& folder, const Measuring& measuring)
{
    const DirectoryStats stats = measurePath(folder, measuring);
    ScanItem item;
    item.id = worktreeItemID(folder, QStringLiteral(".unregistered"));
    item.source = SourceID::worktrees;
    item.title = Copy::folderTitlePrefix(QString::fromStdString(WorktreeDiscovery::standardized(folder).filename().native()));
    item.urls = {folder};
    item.size = stats.allocatedBytes;
    item.lastTouched = stats.newestModification;
    item.safety = SafetyLevel::locked;
    item.action = ActionKind::quarantine();
    item.explanation = {Copy::folderClaudeWorktreesGit(), Copy::notOfferedForRemoval(), std::nullopt};
    item.lockReason = Copy::gitNotListFolder();
    return item;
}

} // namespace sorvaline::WorktreeOrphans
