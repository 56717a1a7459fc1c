// The executor at work: one action per item key, performed by its service, every removal logged.
#include "actions/ActionExecutor.h"

#include "actions/DockerImageRemoval.h"
#include "actions/RequireUnchangedPaths.h"
#include "model/FileURL.h"
#include "sources/GitRunner.h"
#include "sources/WorktreeSource.h"
#include "system/Snapshots.h"
#include "texts/CopyActions.h"

namespace sorvaline {

namespace {

// Copies whichever error a service's narrower variant holds into the executor's wider one. It
// compiles only while each of the service's error types is also an alternative of Error.
template <typename... Errors>
ActionExecutor::Error widened(const std::variant<Errors...>& error)
{
    return std::visit([](const auto& e) -> ActionExecutor::Error { return e; }, error);
}

// Archive failures that come after originals may already have been deleted.
bool archiveRemovedSomething(const ArchiveError& error)
{
    using Kind = ArchiveError::Kind;
    // For these kinds run logs the item's full size; after another archive error it writes no
    // record.
    return error.kind == Kind::originalsRemain || error.kind == Kind::archiveIncomplete
        || error.kind == Kind::archivedButNotRecorded;
}

// The image's own id, as the Docker source names its items; empty for another item.
QString dockerImageID(const ScanItem& item)
{
    static const QString prefix = QStringLiteral("docker.image.");
    // For example, "docker.image.abc" gives "abc".
    return item.id.startsWith(prefix) ? item.id.mid(prefix.size()) : QString();
}

// Judged by what Docker did, not by its exit status: a removal by several tags can take some tags and
// keep the image, or take the image and still fail on a tag that had gone.
std::expected<ActionOutcome, ActionExecutor::Error> imageRemovalOutcome(const ScanItem& item,
                                                                        const ActionCommand::Docker& command,
                                                                        const ShellResult& result)
{
    // Leaves out the first two arguments: from "image", "rm", "a:1", "a:2" the reader gets "a:1"
    // and "a:2".
    const auto removal = DockerImageRemoval::read(result, dockerImageID(item), command.args.mid(2));
    if (removal.imageDeleted)
        return ActionOutcome{ActionOutcome::Deleted{item.size}};
    return std::unexpected(ActionError::keptByDocker(removal.keptSentence(), !removal.untagged.isEmpty()));
}

// The command's text of a path that is not UTF-8 has lost bytes; the item's own location keeps them all.
std::filesystem::path worktreeFolder(const ScanItem& item, const QString& path)
{
    // The item's location is used only when it is the single one and its text equals the command's
    // path; otherwise the folder is rebuilt from the text.
    if (item.urls.size() == 1 && pathText(item.urls.front()) == path)
        return item.urls.front();
    return std::filesystem::path(path.toStdString());
}

} // namespace

// The quarantine store, shell, process inspector and clock are copied, not moved, because later
// initialisers still need them; moving the clock into now_ could leave both removals with an empty
// one. Roots and layout that were not given are worked out from the home folder.
ActionExecutor::ActionExecutor(std::shared_ptr<QuarantineStore> quarantine, std::shared_ptr<ArchiveStore> archive,
                               DeletionLog log, std::shared_ptr<const ShellRunning> shell,
                               std::shared_ptr<const AdminRunning> admin,
                               std::shared_ptr<const ProcessInspecting> processes, Clock now,
                               const std::filesystem::path& home, std::function<ScanOptions()> options,
                               ToolLocator ghLocator, Revalidate revalidate, std::optional<RegenerableRoots> roots,
                               std::optional<PlatformLayout> layout)
    : quarantine_(quarantine)
    , archive_(std::move(archive))
    , log_(std::move(log))
    , shell_(shell)
    , admin_(std::move(admin))
    , now_(now)
    , dockerCandidates_(ToolLocator::dockerCandidates(home))
    , worktreeRemoval_(shell, processes, quarantine, home, now, std::move(options), std::move(ghLocator))
    , regenerableRemoval_(roots ? std::move(*roots) : RegenerableRoots::discover(home), processes, now)
    , revalidate_(std::move(revalidate))
    , layout_(layout ? std::move(*layout) : PlatformLayout::current(home))
{
}

// The lock is needed because run changes the running keys from other calls. The answer can be out
// of date once the lock is dropped, so run checks again instead of relying on it.
std::expected<ActionPlan, ActionError> ActionExecutor::validate(const ScanItem& item, bool confirmed)
{
    std::lock_guard lock(mutex_);
    return check(item, confirmed, inFlight_, dockerCandidates_);
}

// Takes the mutex itself, and the mutex is not recursive, so a caller must not already hold it.
void ActionExecutor::release(const QString& key)
{
    std::lock_guard lock(mutex_);
    inFlight_.remove(key);
}

// The mutex is held only while the key is checked and taken. Re-validation, the work and the
// logging run without it, so items with different keys can be acted on at the same time.
std::expected<ActionOutcome, ActionExecutor::Error> ActionExecutor::run(const ScanItem& item, bool confirmed)
{
    const QString key = inFlightKey(item);
    std::expected<ActionPlan, ActionError> plan;
    {
        // The check and the taking of the key are one step: a second call for the key is refused.
        std::lock_guard lock(mutex_);
        plan = check(item, confirmed, inFlight_, dockerCandidates_);
        if (!plan)
            return std::unexpected(plan.error());
        inFlight_.insert(key);
    }
    // The destructor gives the key back on each return below and on an exception. It is created
    // only after the key was taken, so a refused call cannot free the key of the action that is
    // running, and after the lock's scope has ended, since release locks the same mutex.
    struct Release {
        ActionExecutor* executor;
        QString key;
        ~Release() { executor->release(key); }
    } releaseKey{this, key};

    // An empty function means no re-validation; calling it would throw. The key is already held,
    // so no other action with this key can start in this executor between this answer and the
    // work.
    if (revalidate_) {
        if (auto reason = revalidate_(item))
            return std::unexpected(ActionError::locked(*reason));
    }

    const QString kind = plan->deletionLogKind();
    auto outcome = perform(item, *plan);
    if (outcome) {
        // The action has already happened by now, so a failed log write returns the outcome inside
        // the error and the caller can still tell what was done.
        if (!append(deletionRecords(item, kind, *outcome)))
            return std::unexpected(ActionError::logFailed(*outcome));
        return outcome;
    }
    // Only the bytes that really went are logged: if 200 of an item's 500 bytes were removed, the
    // record says 200. The result of the append is dropped so that the caller gets the first
    // error, not a logging one.
    if (const auto* failure = std::get_if<ActionError>(&outcome.error());
        failure && failure->kind == ActionError::Kind::partiallyRemoved) {
        (void)append(deletionRecords(item, kind, ActionOutcome{ActionOutcome::Deleted{failure->bytes}}));
    } else if (const auto* archiveFailure = std::get_if<ArchiveError>(&outcome.error());
               archiveFailure && archiveRemovedSomething(*archiveFailure)) {
        // The originals may be gone: the log must say so even though the archive did not end cleanly.
        (void)append({mainRecord(item, kind, item.size)});
    }
    return std::unexpected(outcome.error());
}

// Commands and regenerable removals return from their own branches; quarantine and archive share
// the path check below. Archive is what remains at the end without a test, so a new plan type
// needs its own branch before that point or it would be archived.
std::expected<ActionOutcome, ActionExecutor::Error> ActionExecutor::perform(const ScanItem& item, const ActionPlan& plan)
{
    if (const auto* command = plan.get<ActionPlan::Command>()) {
        // Worktrees are handled before runCommand, which refuses them: their removal needs the
        // item and may first move something into quarantine.
        if (const auto* worktree = command->command.get<ActionCommand::RemoveWorktree>()) {
            auto removed = worktreeRemoval_.remove(item, worktree->repo, worktreeFolder(item, worktree->path));
            if (!removed)
                return std::unexpected(widened(removed.error()));
            return ActionOutcome{ActionOutcome::WorktreeRemoved{removed->kept, removed->result}};
        }
        if (const auto* prune = command->command.get<ActionCommand::PruneWorktrees>()) {
            // git prunes every stale record there is then: each must still be one the scan would offer.
            if (auto refusal = WorktreeSource::pruneRefusal(prune->repo.toStdString(), *shell_, layout_))
                return std::unexpected(ActionError::locked(*refusal));
        }
        auto result = runCommand(command->command, *shell_, *admin_);
        if (!result)
            return std::unexpected(result.error());
        // Images are judged before the status test, because a non-zero status can still mean that
        // the image is gone. Other Docker commands go on to that test. With no arguments, value(0)
        // gives an empty string instead of reading out of range.
        if (const auto* docker = command->command.get<ActionCommand::Docker>(); docker && docker->args.value(0) == u"image")
            return imageRemovalOutcome(item, *docker, *result);
        if (result->status != 0)
            return std::unexpected(ActionError::commandFailed(result->status, result->stderr_));
        return ActionOutcome{ActionOutcome::CommandRan{*result}};
    }
    if (const auto* regenerable = plan.get<ActionPlan::RemoveRegenerable>()) {
        auto removed = regenerableRemoval_.remove(item, regenerable->pattern);
        if (!removed)
            return std::unexpected(removed.error());
        return ActionOutcome{ActionOutcome::Deleted{*removed}};
    }
    // Must come before both stores touch the files: it compares the item's paths with what the
    // scan recorded, and a mismatch ends the action with nothing moved.
    if (auto unchanged = requireUnchangedPaths(item.urls, item.scannedAs); !unchanged)
        return std::unexpected(unchanged.error());
    if (plan.is<ActionPlan::Quarantine>()) {
        auto entry = quarantine_->quarantine(item);
        if (!entry)
            return std::unexpected(widened(entry.error()));
        return ActionOutcome{ActionOutcome::Quarantined{*entry}};
    }
    auto entry = archive_->archive(item);
    if (!entry)
        return std::unexpected(widened(entry.error()));
    return ActionOutcome{ActionOutcome::Archived{*entry}};
}

// Uses only the runners it is given, no executor state. A command that ran and ended with a
// non-zero status is not an error here: it comes back as a result, and perform judges the status.
std::expected<ShellResult, ActionExecutor::Error>
ActionExecutor::runCommand(const ActionCommand& command, const ShellRunning& shell, const AdminRunning& admin)
{
    ShellOutcome outcome;
    if (const auto* snapshot = command.get<ActionCommand::DeleteSnapshot>()) {
        auto removed = Snapshots::remove(snapshot->snapshot, admin);
        if (removed)
            return *removed;
        // A failed deletion is reshaped into an ordinary result with the message as its standard
        // error, so perform reports a non-zero status as commandFailed, as for other commands.
        // Other snapshot errors are passed on unchanged.
        if (const auto* failure = std::get_if<SnapshotError>(&removed.error());
            failure && failure->kind == SnapshotError::Kind::deleteFailed)
            return ShellResult{failure->status, {}, failure->message};
        return std::unexpected(widened(removed.error()));
    } else if (const auto* simctl = command.get<ActionCommand::Simctl>()) {
        outcome = shell.run(QStringLiteral("/usr/bin/xcrun"), simctl->arguments);
    } else if (command.is<ActionCommand::RemoveWorktree>()) {
        return std::unexpected(ActionError::locked(Copy::noActionForItem()));
    } else if (const auto* prune = command.get<ActionCommand::PruneWorktrees>()) {
        outcome = gitWorktreePrune(prune->repo, shell);
    } else if (const auto* docker = command.get<ActionCommand::Docker>()) {
        outcome = shell.run(docker->executable, docker->args);
    }
    if (!outcome)
        return std::unexpected(outcome.error());
    return *outcome;
}

// The clock is read when the record is built, after the work, so the time is that of the end of
// the action.
DeletionRecord ActionExecutor::mainRecord(const ScanItem& item, const QString& kind, std::int64_t bytes) const
{
    return DeletionRecord{now_(), item.id, item.title, bytes, kind, item.irreversible};
}

std::vector<DeletionRecord> ActionExecutor::deletionRecords(const ScanItem& item, const QString& kind,
                                                            const ActionOutcome& outcome) const
{
    const auto* deleted = outcome.get<ActionOutcome::Deleted>();
    // Only a deletion reports its own byte count; the other outcomes are logged with the size the
    // scan gave the item.
    const auto main = mainRecord(item, kind, deleted ? deleted->bytes : item.size);
    if (const auto* worktree = outcome.get<ActionOutcome::WorktreeRemoved>(); worktree && worktree->kept) {
        const auto& kept = *worktree->kept;
        // What was kept gets its own reversible quarantine record, placed before the worktree's.
        // Since append stops at a failure, the worktree's record is not written when this one
        // could not be.
        return {DeletionRecord{now_(), kept.itemID, kept.title, kept.bytes, QStringLiteral("quarantine"), false}, main};
    }
    return {main};
}

bool ActionExecutor::append(const std::vector<DeletionRecord>& records) const
{
    // Records written before a failure stay in the log; nothing is taken back.
    for (const auto& record : records) {
        if (!log_.append(record))
            return false;
    }
    return true;
}

} // namespace sorvaline
