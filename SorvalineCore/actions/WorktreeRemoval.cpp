/*
 * Removes a git worktree after checking afresh that nothing in it would be lost. Under one store
 * lease it checks the repository settings, the status, running coding tools and mounts, moves the
 * ignored files worth keeping into quarantine, and then lets git remove the folder. The folder's
 * device and inode are compared again before the move and before git runs. When git fails, or the
 * folder has changed by then, the kept files are restored before the error is returned. On success
 * the outcome carries the quarantine entry, if one was made, and git's result.
 */
#include "actions/WorktreeRemoval.h"

#include "actions/QuarantineStore.h"
#include "actions/StoreOperationLease.h"
#include "files/FileStatus.h"
#include "files/HeldFolder.h"
#include "model/FileURL.h"
#include "sources/MeasurePath.h"
#include "sources/WorktreeItems.h"
#include "sources/GitHubMerge.h"
#include "sources/GitRunner.h"
#include "sources/IntegrationCheck.h"
#include "sources/LinkedWorktree.h"
#include "sources/WorktreeSource.h"
#include "system/AppActivity.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

namespace {

std::filesystem::path folderPath(const QString& text)
{
    return std::filesystem::path(text.toStdString());
}

// A dangling link counts as something, since links are not followed; any failure to examine the
// path counts as nothing.
bool somethingAt(const std::filesystem::path& path)
{
    return statusOf(path, FollowLinks::no).has_value();
}

// Moves whichever error the narrower variant holds into the wider error type; it compiles only
// while each alternative converts to `WorktreeRemovalError`.
template <typename Variant>
WorktreeRemovalError widen(Variant&& error)
{
    return std::visit([](auto&& e) -> WorktreeRemovalError { return std::forward<decltype(e)>(e); },
                      std::forward<Variant>(error));
}

ActionError settingsRefusal(GitError error)
{
    return ActionError::locked(error == GitError::runsRepoCommands ? Copy::repositorySettingsRunCommands()
                                                                   : Copy::settingsRepositoryCouldNot());
}

} // namespace

WorktreeRemoval::WorktreeRemoval(std::shared_ptr<const ShellRunning> shell, std::shared_ptr<const ProcessInspecting> processes,
                                 std::shared_ptr<QuarantineStore> quarantine, std::filesystem::path home,
                                 std::function<QDateTime()> now, std::function<ScanOptions()> options, ToolLocator ghLocator)
    : shell_(std::move(shell)), processes_(std::move(processes)), quarantine_(std::move(quarantine)), home_(std::move(home)),
      now_(std::move(now)), options_(std::move(options)), ghLocator_(std::move(ghLocator))
{
}

std::expected<WorktreeRemovalOutcome, WorktreeRemovalError>
WorktreeRemoval::remove(const ScanItem& item, const QString& repo, const QString& path, std::stop_token stop) const
{
    return remove(item, repo, folderPath(path), std::move(stop));
}

std::expected<WorktreeRemovalOutcome, WorktreeRemovalError>
WorktreeRemoval::remove(const ScanItem& item, const QString& repo, const std::filesystem::path& path,
                        std::stop_token stop) const
{
    // A relative path would name another folder than the one checked.
    if (!repo.startsWith(u'/') || !path.is_absolute() || containsNul(path))
        return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
    // The lease covers the whole removal, so no other holder of the store lock can change the
    // store between the move to quarantine and a restore. A stop request can end the wait for it.
    auto lease = quarantine_->beginOperation(nullptr, stop);
    if (!lease)
        return std::unexpected(widen(std::move(lease.error())));
    auto outcome = removeLeased(item, repo, path, **lease, stop);
    (*lease)->release();
    return outcome;
}

std::expected<WorktreeRemovalOutcome, WorktreeRemovalError>
WorktreeRemoval::removeLeased(const ScanItem& item, const QString& repo, const std::filesystem::path& worktree,
                              const StoreOperationLease& lease, std::stop_token stop) const
{
    // The folder git is asked about, reached without a link; it must still be that very folder when its
    // files are moved aside and when git removes it, or another worktree could be taken in its place.
    const auto checked = HeldFolder::openWithoutLinks(worktree);
    if (!checked)
        return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
    // Opens the path anew and compares it with the folder held since the start. The same path
    // leading to another inode, or no longer opening without a link, gives false.
    const auto stillChecked = [&] {
        const auto now = HeldFolder::openWithoutLinks(worktree);
        return now && now->device() == checked->device() && now->inode() == checked->inode();
    };
    // Comes before the status inspection: settings that make git run the repository's own commands
    // are a reason to refuse, so they are looked at first.
    if (auto settings = checkSettings(worktree); !settings)
        return std::unexpected(settings.error());
    const auto status = inspectStatus(worktree, folderPath(repo));
    if (!status)
        return std::unexpected(status.error());
    if (auto removable = requireRemovableStatus(*status); !removable)
        return std::unexpected(removable.error());
    if (auto tools = requireNoCodingTool(worktree); !tools)
        return std::unexpected(tools.error());
    // git deletes whatever lies below the folder, a mount's contents included: a mount is refused, and
    // the size taken here tells afterwards whether a failed git left the folder whole.
    const auto [survey, before] = surveyAndMeasurePath(worktree, Measuring(stop));
    if (auto lock = worktreeSurveyLock(survey))
        return std::unexpected(ActionError::locked(*lock));
    // The checks above went by path, so the folder is confirmed before the first step that changes
    // anything.
    if (!stillChecked())
        return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));

    // Ignored entries are split into artifact folders, which go with the worktree, and the others,
    // which are kept. Paths that no longer exist are dropped; if none remain, `kept` stays empty
    // and `putBack` has nothing to do.
    const auto keptPaths = existingURLs(LinkedWorktree::artifactFolders(status->ignoredURLs, worktree).others);
    std::optional<QuarantineEntry> kept;
    if (!keptPaths.empty()) {
        ScanItem keptItem;
        // Gives the kept files an id of their own beside the item's: "w1" becomes "w1.kept".
        keptItem.id = item.id + QStringLiteral(".kept");
        keptItem.source = SourceID::worktrees;
        keptItem.title = Copy::filesKeptFromWorktreeTitle(QString::fromStdString(worktree.filename().native()));
        keptItem.urls = keptPaths;
        keptItem.size = GitStatus::measureIgnored(keptPaths).allocatedBytes;
        keptItem.safety = SafetyLevel::yellow;
        keptItem.action = ActionKind::quarantine();
        keptItem.explanation = item.explanation;
        // The lease is passed on so the store can re-enter the lock already held here. A failure
        // returns before git has run.
        auto entry = quarantine_->quarantine(keptItem, &lease, stop);
        if (!entry)
            return std::unexpected(widen(std::move(entry.error())));
        kept = std::move(*entry);
    }

    // Returns nullopt when nothing was kept or the restore worked; otherwise the restore error,
    // which callers report ahead of their own because the user's files are then still in
    // quarantine.
    const auto putBack = [&]() -> std::optional<WorktreeRemovalError> {
        if (!kept)
            return std::nullopt;
        // The restore must finish even when the caller asked to stop: the files belong in the folder.
        auto restored = quarantine_->restoreEntry(kept->id, &lease);
        if (!restored)
            return widen(std::move(restored.error()));
        return std::nullopt;
    };

    // Moving files takes time, so the folder is confirmed once more right before git is given its
    // path.
    if (!stillChecked()) {
        if (auto failure = putBack())
            return std::unexpected(std::move(*failure));
        return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
    }
    // No stop token is passed: past this point the removal runs to its end.
    auto result = gitWorktreeRemove(worktree, *shell_);
    // What git took before it failed, if anything: a half-removed worktree is reported as partly removed.
    const auto removedBeforeFailure = [&]() -> std::optional<std::int64_t> {
        const auto now = HeldFolder::openWithoutLinks(worktree);
        // The folder is gone, or another one stands in its place, so the full size measured
        // earlier counts as removed.
        if (!now || now->device() != checked->device() || now->inode() != checked->inode())
            return before.allocatedBytes;
        const DirectoryStats after = measurePath(worktree, Measuring());
        // A drop from 900 to 600 bytes reports 300. A missing .git means a partial removal even
        // when the size did not shrink; growth from 900 to 950 would give -50, which is raised to
        // 0.
        if (after.allocatedBytes < before.allocatedBytes || !somethingAt(worktree / ".git"))
            return std::max<std::int64_t>(before.allocatedBytes - after.allocatedBytes, 0);
        return std::nullopt;
    };
    // Covers git that could not be run as well as git that ended with a non-zero status; the two
    // are told apart only after the restore and the partial check.
    if (!result || result->status != 0) {
        if (auto failure = putBack())
            return std::unexpected(std::move(*failure));
        // Measured with the kept files back in place, as they were when `before` was taken.
        if (const auto removed = removedBeforeFailure())
            return std::unexpected(ActionError::partiallyRemoved(*removed));
        if (!result)
            return std::unexpected(WorktreeRemovalError(result.error()));
        return std::unexpected(ActionError::commandFailed(result->status, result->stderr_));
    }
    return WorktreeRemovalOutcome{std::move(kept), std::move(*result)};
}

std::expected<void, ActionError> WorktreeRemoval::checkSettings(const std::filesystem::path& worktree) const
{
    if (auto settings = GitStatus::checkRepositorySettings(worktree, *shell_); !settings)
        return std::unexpected(settingsRefusal(settings.error()));
    return {};
}

// Works out whether the branch's commits are integrated, first from git alone and then, if git
// finds they are not, from a merged pull request on GitHub. Each early return after that point
// leaves the status as not integrated, which `requireRemovableStatus` refuses, so a failed lookup
// cannot permit a removal.
std::expected<WorktreeStatus, ActionError> WorktreeRemoval::inspectStatus(const std::filesystem::path& worktree,
                                                                          const std::filesystem::path& repository) const
{
    const auto defaultBranch = IntegrationCheck::defaultBranch(repository, *shell_);
    auto status = GitStatus::inspect(worktree, defaultBranch, *shell_);
    if (!status) {
        // Submodules are reported as a change since the scan, not as a settings problem.
        if (status.error() == GitError::hasSubmodules)
            return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
        return std::unexpected(settingsRefusal(status.error()));
    }
    if (status->integration.kind != Integration::Kind::notIntegrated)
        return *status;

    // Only a branch git finds not integrated reads the options, as only it may ask GitHub.
    GitHubAvailability availability(options_().githubMergeCheck, shell_, ghLocator_);
    // Without a branch there is no name to look a pull request up by.
    if (!status->branch)
        return *status;
    const auto gh = availability.executable(repository);
    if (!gh)
        return *status;
    const auto head = GitHubMerge::headCommit(worktree, availability.shell());
    if (!head)
        return *status;
    // The head commit is passed along with the branch name, since a name alone does not tell which
    // commits are in the worktree now.
    if (const auto pr = GitHubMerge::mergedPullRequest(repository, *status->branch, *head, *gh, availability.shell()))
        status->integration = Integration::squashMerged(*pr);
    return *status;
}

std::expected<void, ActionError> WorktreeRemoval::requireNoCodingTool(const std::filesystem::path& worktree) const
{
    AppActivity activity(WorktreeSource::codingAgentsApp(), processes_);
    if (const auto lock = WorktreeSource::codingToolLock(worktree, activity))
        return std::unexpected(ActionError::locked(*lock));
    return {};
}

std::expected<void, ActionError> requireRemovableStatus(const WorktreeStatus& status)
{
    const auto kind = status.integration.kind;
    const bool integrated = kind == Integration::Kind::merged || kind == Integration::Kind::pushed
                            || kind == Integration::Kind::squashMerged;
    if (integrated && status.modifiedTracked == 0 && status.untrackedNotIgnored == 0 && !status.hasHiddenEdits
        && status.unreadableEntries == 0)
        return {};
    return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
}

} // namespace sorvaline
