#pragma once
// The items of one linked worktree: git's removal of the whole checkout, and the quarantine of its
// ignored build output, each offered only when nothing in the way of removing it was found.
#include "model/ScanResult.h"
#include "model/WorktreeOrigin.h"
#include "sources/GitStatus.h"
#include "sources/LinkedWorktree.h"
#include "sources/MeasurePath.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

// The remove item, then the artifacts item when build output takes space. Never fails.
ScanResult worktreeItems(const LinkedWorktree& worktree, const WorktreeStatus& status,
                         const std::optional<QString>& callerLock, const QDateTime& now, int staleDays,
                         const Measuring& measuring = {});

// The remove item of a worktree that was not inspected, locked with `lock`.
ScanResult lockedRemoveItem(const LinkedWorktree& worktree, const QString& lock, const Measuring& measuring = {});

// The lock both items share, first match winning: the caller's, unreadable names, another repository
// among the ignored files, ignored files that could not all be measured.
std::optional<QString> ignoredPathsLock(const std::optional<QString>& callerLock, const WorktreeStatus& status,
                                        bool ignoredHoldRepository);

ScanResult withOrigin(WorktreeOrigin origin, ScanResult result);

// Whether the first item is locked only because its commits are not yet on main or a remote.
bool isAwaitingIntegration(const std::vector<ScanItem>& items);

// Why git may not remove a worktree whose survey found this: a mount inside it (git would delete on the
// other disk), something live in it, or files that could not be read; none for a uniform tree.
std::optional<QString> worktreeSurveyLock(const TreeSurvey& survey);

// "worktrees." + the standardized path, every byte kept (FileURL), + suffix.
QString worktreeItemID(const std::filesystem::path& folder, const QString& suffix);

} // namespace sorvaline
