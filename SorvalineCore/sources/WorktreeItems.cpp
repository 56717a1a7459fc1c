/*
 * Builds the items for one linked worktree from git's status, a measurement of the folder and the
 * dates of its git directory. Locks are worked out in layers: a base lock shared by both items,
 * then the survey of the tree, then the checks that concern the checkout alone. The first reason
 * found is the one shown, and an item without a reason becomes yellow, never better. A worktree
 * that was not inspected takes the shorter way through lockedRemoveItem, which shares the same
 * item base.
 */
#include "sources/WorktreeItems.h"

#include "model/FileURL.h"
#include "sources/MeasurePath.h"
#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeGitDir.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

namespace {

constexpr qint64 secondsPerDay = 86'400;

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.native());
}

QString folderName(const std::filesystem::path& folder)
{
    // Standardizing first matters: with a trailing slash the filename, and so the title, would be
    // empty.
    return pathText(WorktreeDiscovery::standardized(folder).filename());
}

ScanItem removeItemBase(const LinkedWorktree& worktree, const std::optional<QString>& branch)
{
    ScanItem item;
    item.id = worktreeItemID(worktree.url, QStringLiteral(".remove"));
    item.source = SourceID::worktrees;
    item.title = Copy::worktreeTitle(folderName(worktree.url), branch);
    item.urls = {worktree.url};
    // Git is pointed at the repository with "-C", so the command does not run from inside the
    // folder it deletes.
    item.action = ActionKind::command({QStringLiteral("git"), QStringLiteral("-C"), pathText(worktree.repo),
                                       QStringLiteral("worktree"), QStringLiteral("remove"), pathText(worktree.url)});
    item.explanation.what = Copy::worktreeWhat(branch);
    item.explanation.howToRegain = Copy::runGitWorktreeAdd();
    return item;
}

// Gives the first reason against removing the checkout, or none. Failed reads come first, because
// the later checks rest on complete data; then come losses git can name, then age, then whether
// the commits exist elsewhere.
std::optional<QString> removeLock(const WorktreeStatus& status, const DirectoryStats& folder,
                                  const WorktreeGitDir::Activity& activity, const DirectoryStats& merged,
                                  const QDateTime& now, int staleDays)
{
    if (folder.partial)
        return Copy::filesCouldNotRead();
    if (activity.kind == WorktreeGitDir::Activity::Kind::unreadable)
        return Copy::gitFileWorktreeCould();
    if (status.modifiedTracked != 0 || status.untrackedNotIgnored != 0)
        return Copy::worktreeUncommittedLock(status.modifiedTracked, status.untrackedNotIgnored);
    if (status.hasHiddenEdits)
        return Copy::trackedFilesMarkedGit();
    // With a detached head that nothing else reaches, removing the worktree would leave its
    // commits without a name.
    if (!status.branch && !status.isHeadReachable)
        return Copy::worktreeNotBranchCommits();
    // No date at all counts as recent. With staleDays 14 the limit is 1,209,600 seconds: a change
    // 13 days and 23 hours old (1,206,000) locks, one exactly 14 days old does not. A date in the
    // future gives a negative age and locks too.
    if (!merged.newestModification || merged.newestModification->secsTo(now) < qint64(staleDays) * secondsPerDay)
        return Copy::worktreeChangedRecently(staleDays);
    switch (status.integration.kind) {
    case Integration::Kind::merged:
    case Integration::Kind::pushed:
    case Integration::Kind::squashMerged: return std::nullopt;
    case Integration::Kind::notIntegrated: return Copy::commitsNotMainBranch();
    case Integration::Kind::unknown: return Copy::couldNotCheckWhetherCommits();
    }
    // Reached only by a value outside the enum, which is treated like unknown.
    return Copy::couldNotCheckWhetherCommits();
}

void applyLock(ScanItem& item, const std::optional<QString>& lock)
{
    item.lockReason = lock;
    item.safety = lock ? SafetyLevel::locked : SafetyLevel::yellow;
}

} // namespace

std::optional<QString> worktreeSurveyLock(const TreeSurvey& survey)
{
    if (survey.is<TreeSurvey::ForeignDevice>())
        return Copy::folderHoldsAnotherDisk();
    if (survey.is<TreeSurvey::LiveEndpoint>())
        return Copy::somethingUsingRightNow();
    if (survey.is<TreeSurvey::Unreadable>())
        return Copy::filesCouldNotRead();
    return std::nullopt;
}

QString worktreeItemID(const std::filesystem::path& folder, const QString& suffix)
{
    return QStringLiteral("worktrees.") + pathIDText(WorktreeDiscovery::standardized(folder)) + suffix;
}

// These reasons hold for both items, since each of them would delete or move ignored files.
std::optional<QString> ignoredPathsLock(const std::optional<QString>& callerLock, const WorktreeStatus& status,
                                        bool ignoredHoldRepository)
{
    if (callerLock)
        return callerLock;
    if (status.unreadableEntries >= 1)
        return Copy::gitReportedFileNames();
    if (ignoredHoldRepository)
        return Copy::ignoredFilesContainAnother();
    if (status.ignoredStats.partial)
        return Copy::filesCouldNotRead();
    return std::nullopt;
}

ScanResult worktreeItems(const LinkedWorktree& worktree, const WorktreeStatus& status,
                         const std::optional<QString>& callerLock, const QDateTime& now, int staleDays,
                         const Measuring& measuring)
{
    const auto activity = WorktreeGitDir::activity(worktree.url);
    const auto [survey, folder] = surveyAndMeasurePath(worktree.url, measuring);
    const DirectoryStats merged = WorktreeGitDir::mergedStats(folder, activity.date);
    // The search for ".git" entries runs even when callerLock is set, because arguments are
    // evaluated before the call.
    const auto baseLock =
        ignoredPathsLock(callerLock, status, WorktreeGitDir::containsGitMetadata(status.ignoredURLs, measuring.stop, measuring.pool));
    // Build output can be made again and gets an item of its own; the other ignored paths are
    // merely counted for the explanation.
    const auto split = LinkedWorktree::artifactFolders(status.ignoredURLs, worktree.url);
    const DirectoryStats output = GitStatus::measureIgnored(split.buildOutput, measuring);
    const auto keptCount = qint64(existingURLs(split.others).size());
    // Entries with unreadable names cannot be sorted into either group, so they are added here: 3
    // build folders and 2 such entries give 5.
    const auto deletedCount = qint64(split.buildOutput.size()) + status.unreadableEntries;

    ScanItem remove = removeItemBase(worktree, status.branch);
    // The size is that of the whole folder, build output included, so the sizes of the two items
    // overlap and must not be added up.
    remove.size = merged.allocatedBytes;
    remove.lastTouched = merged.newestModification;
    remove.explanation.ifRemoved = Copy::worktreeIfRemoved(status.branch, status.isHeadReachable, status.integration,
                                                           deletedCount, output.allocatedBytes, keptCount);
    std::optional<QString> removalLock = baseLock ? baseLock : worktreeSurveyLock(survey);
    // removeLock is asked only when neither the base lock nor the survey gave a reason.
    applyLock(remove, removalLock ? removalLock : removeLock(status, folder, activity, merged, now, staleDays));

    ScanResult result;
    result.items.push_back(std::move(remove));
    // Build output that takes no space would free nothing, so it gets no item.
    if (output.allocatedBytes >= 1) {
        ScanItem artifacts;
        artifacts.id = worktreeItemID(worktree.url, QStringLiteral(".artifacts"));
        artifacts.source = SourceID::worktrees;
        artifacts.title = Copy::worktreeBuildOutputTitle(folderName(worktree.url));
        artifacts.urls = split.buildOutput;
        artifacts.size = output.allocatedBytes;
        artifacts.lastTouched = output.newestModification;
        artifacts.action = ActionKind::quarantine();
        artifacts.explanation = {Copy::buildOutputDependenciesWorktree(), Copy::foldersMoveQuarantineRun(),
                                 Copy::restoreWithin7Days()};
        // Uncommitted edits, recent changes and unmerged commits do not lock this item: it moves
        // ignored build folders and leaves the checkout in place.
        applyLock(artifacts, baseLock ? baseLock : output.partial ? std::optional(Copy::filesCouldNotRead()) : std::nullopt);
        result.items.push_back(std::move(artifacts));
    }
    result.partial = folder.partial || status.ignoredStats.partial;
    return result;
}

// With no status to go by, the branch is the one from git's listing, and the lock is given by the
// caller, so the item is never yellow.
ScanResult lockedRemoveItem(const LinkedWorktree& worktree, const QString& lock, const Measuring& measuring)
{
    const DirectoryStats folder = measurePath(worktree.url, measuring);
    ScanItem item = removeItemBase(worktree, worktree.listedBranch);
    item.size = folder.allocatedBytes;
    item.lastTouched = folder.newestModification;
    item.explanation.ifRemoved = Copy::gitWorktreeRemoveDeletes();
    applyLock(item, lock);
    ScanResult result;
    result.items.push_back(std::move(item));
    result.partial = folder.partial;
    return result;
}

ScanResult withOrigin(WorktreeOrigin origin, ScanResult result)
{
    for (auto& item : result.items)
        item.origin = origin;
    return result;
}

bool isAwaitingIntegration(const std::vector<ScanItem>& items)
{
    // Compares the lock's text, so it depends on removeLock using this same Copy function, and on
    // worktreeItems putting the remove item first.
    return !items.empty() && items.front().lockReason == Copy::commitsNotMainBranch();
}

} // namespace sorvaline
