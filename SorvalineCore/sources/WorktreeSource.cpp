/*
 * Turns git's worktree records into scan items. One home walk feeds two paths: folders holding a
 * ".git" file are judged as orphans without running git here, while repositories are listed with
 * git, and those listings then feed the inspection of linked worktrees, the search for
 * unregistered folders and the stale record items. Git runs in parallel through gitEach, which
 * keeps apart an answer, a failure of one repository and work never begun. A git that could not be
 * run replaces what git would have judged with a note that the scan is incomplete. The inspections
 * share one AppActivity behind a mutex, and a default branch map that is finished before they
 * start.
 */
#include "sources/WorktreeSource.h"

#include "model/FileURL.h"
#include "sources/EntryKind.h"
#include "sources/GitHubMerge.h"
#include "sources/GitRunner.h"
#include "sources/GitStatus.h"
#include "sources/HomeWalk.h"
#include "sources/IntegrationCheck.h"
#include "sources/ListingFailure.h"
#include "sources/MeasurePath.h"
#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeItems.h"
#include "sources/WorktreeOriginDetection.h"
#include "sources/WorktreeOrphans.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <algorithm>
#include <atomic>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace sorvaline {

namespace {

constexpr qint64 secondsPerDay = 86'400;

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.native());
}

// Compares the native strings byte by byte, not component by component, so "a-b" comes before
// "a/b". The fixed order decides which repository wins a folder listed twice, and brings equal
// paths together for std::unique.
void sortByPath(std::vector<std::filesystem::path>& paths)
{
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
}

// No items, marked partial, with the one message: a gap in the scan that can be merged with the
// results that did succeed.
ScanResult noteOnly(const QString& error)
{
    return ScanResult{{}, true, {error}};
}

// git could not be run at all although it is installed (a time-out, a launch failure): what git would
// have said about every repository is unknown.
struct GitUnavailable {};

// Each repository ends in exactly one of three ways: a parsed listing, a failure note, or never
// begun, which only sets the flag.
struct Listings {
    std::vector<WorktreeSource::Listed> listed;
    std::vector<ScanResult> failures;
    bool stopped = false; // the scan's stop left some repositories unlisted
};

// Whether git could not be run for one answer: that alone decides the whole result, whichever
// repository gave it, so the rest need not be begun.
template <class Answer>
bool gitFailedToRun(const Answer& answer)
{
    // Serves the inspection answers, whose only error is GitUnavailable, so a missing value is
    // proof enough. The overloads below are not templates and win for their exact types.
    return !answer.has_value();
}
// A folder git could not be asked about fails on its own.
bool gitFailedToRun(const std::expected<ShellResult, GitError>& answer)
{
    return !answer && answer.error() == GitError::notInstalled;
}
// A default branch that could not be found is only unknown.
bool gitFailedToRun(const std::optional<QString>&)
{
    // Without this overload the template would take an unset branch for a git that cannot run, and
    // one repository without a default branch would stop the lookups for the rest.
    return false;
}

// `run(i)` for every index below `count`, side by side on the scan's threads with a bounded number of git
// processes at once. After a stop, or once git could not be run, the rest are not begun: their answers
// stay empty.
template <class Answer, class Run>
std::vector<std::optional<Answer>> gitEach(std::size_t count, const ScanContext& context, const Run& run)
{
    // Sized before the threads start, so each index writes only its own slot and the answers keep
    // the input order, whichever finishes first.
    std::vector<std::optional<Answer>> answers(count);
    GitSlots slots;
    // The flag only saves work, so relaxed ordering is enough: a thread that sees it late runs git
    // once more, and callers decide from the stored answers.
    std::atomic<bool> failedToRun{false};
    measureEach(count, Measuring(context), [&](std::size_t i) {
        // Tested before a slot is asked for, so an index already past this point still runs after
        // a stop or a failure elsewhere.
        if (failedToRun.load(std::memory_order_relaxed) || context.stopToken.stop_requested())
            return;
        Answer answer = slots.run([&] { return run(i); });
        if (gitFailedToRun(answer))
            failedToRun = true;
        // The failing answer is stored as well. Callers search for it to tell a git that could not
        // run from a stop, which leaves nothing but empty slots behind.
        answers[i] = std::move(answer);
    });
    return answers;
}

// Sorts the answers of all repositories into Listings. With three repositories, of which one
// lists, one exits with status 128 and one is not begun, the result holds one listing, one failure
// note and stopped set to true.
std::expected<Listings, GitUnavailable> listWorktrees(const std::vector<std::filesystem::path>& repositories,
                                                      const ScanContext& context)
{
    using Answer = std::expected<ShellResult, GitError>;
    const auto answers = gitEach<Answer>(repositories.size(), context, [&](std::size_t i) {
        // With -z git ends each field with a NUL byte instead of a newline, so a path that itself
        // contains a newline still parses.
        return runGit(repositories[i], {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"),
                                        QStringLiteral("-z")},
                      *context.shell);
    });
    // Must come before the loop, which would otherwise record a git that could not run as an
    // ordinary failure of one repository.
    if (std::any_of(answers.begin(), answers.end(), [](const auto& answer) { return answer && gitFailedToRun(*answer); }))
        return std::unexpected(GitUnavailable{});
    Listings out;
    for (std::size_t i = 0; i < repositories.size(); ++i) {
        if (!answers[i]) {
            out.stopped = true;
            continue;
        }
        // The outer optional was tested above; this tests the expected inside it, and the status
        // is read only when there is a result to read it from.
        if (!*answers[i] || (*answers[i])->status != 0) {
            out.failures.push_back(noteOnly(Copy::gitCouldNotList()));
            continue;
        }
        out.listed.push_back({repositories[i], WorktreeEntry::parsePorcelain((*answers[i])->stdoutBytes)});
    }
    return out;
}

// Looks up the branch once per repository, not once per worktree: five unlocked worktrees of two
// repositories cost two lookups. Repositories whose worktrees are all locked by git are left out,
// because inspect returns for those before it needs a branch.
std::map<std::string, QString> defaultBranches(const std::vector<LinkedWorktree>& worktrees, const ScanContext& context)
{
    std::vector<std::filesystem::path> repositories;
    for (const auto& worktree : worktrees)
        if (!worktree.isLockedByGit
            && std::find(repositories.begin(), repositories.end(), worktree.repo) == repositories.end())
            repositories.push_back(worktree.repo);
    sortByPath(repositories);
    const auto answers = gitEach<std::optional<QString>>(repositories.size(), context, [&](std::size_t i) {
        return IntegrationCheck::defaultBranch(repositories[i], *context.shell);
    });
    std::map<std::string, QString> branches;
    // The first test fails for a lookup that was not begun, the second for a branch that was not
    // found. Both leave the repository out of the map, which the caller passes on as an unknown
    // branch.
    for (std::size_t i = 0; i < repositories.size(); ++i)
        if (answers[i] && *answers[i])
            branches.insert_or_assign(repositories[i].native(), **answers[i]);
    return branches;
}

// Judges one worktree, cheapest question first: git's own lock, then the local status, then
// GitHub. Trouble with one folder yields a locked item; the error value is kept for a git that
// could not be run, and it makes the caller drop the other inspections too.
std::expected<ScanResult, GitUnavailable> inspect(const LinkedWorktree& worktree, const ScanContext& context,
                                                  AppActivity& activity, std::mutex& activityMutex,
                                                  const std::optional<QString>& defaultBranch, GitHubAvailability& github)
{
    // The activity is filled on first use and shared by the inspection threads, so it is read
    // under the mutex. The lambda ends the lock here, before the slow git calls below.
    const auto codingLock = [&] {
        std::lock_guard lock(activityMutex);
        return WorktreeSource::codingToolLock(worktree.url, activity);
    }();
    // A coding tool's reason goes before the given one: a worktree that git marks as locked and an
    // agent is working in shows the agent's reason.
    const auto locked = [&](const QString& reason) {
        return lockedRemoveItem(worktree, codingLock.value_or(reason), context);
    };
    if (worktree.isLockedByGit)
        return locked(Copy::gitWorktreeMarkedLocked());

    const auto status = GitStatus::inspect(worktree.url, defaultBranch, *context.shell, context);
    if (!status) {
        switch (status.error()) {
        // Only this case makes the result partial, since git was asked and gave no usable status.
        // The next two are definite findings about the repository, so they lock the item and leave
        // the scan complete.
        case GitError::failed: {
            ScanResult result = locked(Copy::gitCouldNotReport());
            result.partial = true;
            result.errors.push_back(Copy::gitCouldNotReportStatus());
            return result;
        }
        case GitError::runsRepoCommands: return locked(Copy::repositorySettingsRunCommandsDuring());
        case GitError::hasSubmodules: return locked(Copy::containsGitSubmodulesState());
        case GitError::notInstalled: return std::unexpected(GitUnavailable{});
        }
        // Every case above returns, so only an error value that none of them names gets here; it
        // ends like a git that could not be run.
        return std::unexpected(GitUnavailable{});
    }

    const int staleDays = context.options.worktreeStaleDays;
    // The verdict from local git alone. Each early return below falls back to it, so a missing gh
    // or an unanswered question leaves the item as judged here.
    ScanResult result = worktreeItems(worktree, *status, codingLock, context.now, staleDays, context);
    // GitHub is asked only when its answer could change the outcome: the item waits for
    // integration, local git found the work not integrated, and there is a branch name to look up.
    if (!isAwaitingIntegration(result.items) || status->integration.kind != Integration::Kind::notIntegrated
        || !status->branch)
        return result;
    const auto gh = github.executable(worktree.repo);
    if (!gh)
        return result;
    const auto head = GitHubMerge::headCommit(worktree.url, github.shell());
    if (!head)
        return result;
    // Branch name and head commit go into the lookup together, as the name alone would not show
    // whether commits were added after a merge.
    const auto pr = GitHubMerge::mergedPullRequest(worktree.repo, *status->branch, *head, *gh, github.shell());
    if (!pr)
        return result;
    // Only the integration is replaced in the copy. The items are then built afresh from the
    // remaining findings and the same coding tool lock, so a merged pull request does not override
    // either.
    WorktreeStatus merged = *status;
    merged.integration = Integration::squashMerged(*pr);
    return worktreeItems(worktree, merged, codingLock, context.now, staleDays, context);
}

// Any lock reason makes the item locked; without one it is yellow. The origin is detected without
// a branch, since no git listing names one for this folder.
ScanItem orphanItem(const std::filesystem::path& folder, const DirectoryStats& stats, const std::optional<QString>& lock,
                    const std::filesystem::path& home)
{
    ScanItem item;
    item.id = worktreeItemID(folder, QStringLiteral(".orphan"));
    item.source = SourceID::worktrees;
    item.title = Copy::orphanWorktreeTitle(pathText(WorktreeDiscovery::standardized(folder).filename()));
    item.urls = {folder};
    item.size = stats.allocatedBytes;
    item.lastTouched = stats.newestModification;
    item.safety = lock ? SafetyLevel::locked : SafetyLevel::yellow;
    item.action = ActionKind::quarantine();
    item.explanation = {Copy::mainRepositoryMovedDeleted(), Copy::wholeFolderEverythingMoves(), Copy::restoreWithin7Days()};
    item.lockReason = lock;
    item.origin = detectWorktreeOrigin(folder, std::nullopt, home);
    return item;
}

// The item points at the repository, where the command runs, and has size zero because the
// worktree folders are already gone and only records would go. A note turns it from green to
// locked.
ScanItem pruneItem(const std::filesystem::path& repo, qint64 count, const std::optional<QString>& note)
{
    ScanItem item;
    item.id = worktreeItemID(repo, QStringLiteral(".prune"));
    item.source = SourceID::worktrees;
    item.title = Copy::staleWorktreeRecordsTitle(count, pathText(WorktreeDiscovery::standardized(repo).filename()));
    item.urls = {repo};
    item.size = 0;
    item.safety = note ? SafetyLevel::locked : SafetyLevel::green;
    item.action = ActionKind::command({QStringLiteral("git"), QStringLiteral("-C"), pathText(repo), QStringLiteral("worktree"),
                                       QStringLiteral("prune")});
    item.explanation = {Copy::gitListsWorktreesWhose(), Copy::gitWorktreePruneRemoves(), std::nullopt};
    item.lockReason = note;
    return item;
}

} // namespace

// A match in one list outweighs a gap in the other. If the open paths are unknown but a working
// directory lies in the folder, the answer is that a tool is running; with no match it is that
// this could not be checked. None needs both lists known and free of a match.
std::optional<QString> WorktreeSource::codingToolLock(const std::filesystem::path& worktree, AppActivity& activity)
{
    const QSet<QString> forms = WorktreeDiscovery::normalizedPath(worktree);
    bool unknown = false;
    // Both lists are fetched before the loop begins, so a match in the first does not save asking
    // for the second.
    for (const auto* answer : {&activity.openPaths(), &activity.workingDirectories()}) {
        if (answer->isUnknown()) {
            unknown = true;
            continue;
        }
        QStringList texts;
        for (const auto& path : *answer->value())
            texts.append(QString::fromStdString(path.native()));
        if (WorktreeDiscovery::pathContainsComponent(forms, texts))
            return Copy::runningClaudeCodeCodex();
    }
    if (unknown)
        return Copy::couldNotCheckWhetherRunningCoding();
    return std::nullopt;
}


std::vector<LinkedWorktree> WorktreeSource::linkedWorktrees(const std::vector<Listed>& listings)
{
    std::vector<LinkedWorktree> out;
    std::set<std::string> taken;
    for (const auto& listed : listings) {
        // A single entry is the main worktree alone. The test also keeps front() below from being
        // called on an empty listing.
        if (listed.entries.size() < 2)
            continue;
        const auto mainPath = WorktreeDiscovery::standardized(listed.entries.front().path);
        for (std::size_t i = 1; i < listed.entries.size(); ++i) {
            const WorktreeEntry& entry = listed.entries[i];
            // git lists absolute paths; anything else would be read against the process's own folder.
            if (entry.isBare || entry.isPrunable || !entry.path.is_absolute())
                continue;
            const auto url = WorktreeDiscovery::standardized(entry.path);
            // The insert stands last because it claims the folder: an entry that fails an earlier
            // test must not use up the path. When two repositories list the same folder, the
            // second insert reports false and that entry is skipped.
            if (url == mainPath || entryKind(url) != EntryKind::directory || !taken.insert(url.native()).second)
                continue;
            out.push_back({url, listed.repo, entry.branch, entry.isLocked});
        }
    }
    return out;
}

// Finds at most one lock reason per folder, in this order: a coding tool, a recent change,
// unreadable files. Locked orphans are still returned, so they are shown with their reason.
ScanResult WorktreeSource::orphanItems(const std::vector<std::filesystem::path>& gitFileFolders, bool walkFailed,
                                       const ScanContext& context)
{
    const auto found = WorktreeOrphans::find(gitFileFolders, walkFailed, context.layout);
    // Used on this thread alone, so it needs no mutex, unlike the one the inspections share.
    AppActivity activity(codingAgentsApp(), context.processes);
    ScanResult result;
    bool unreadable = false;
    for (const auto& folder : found.orphans) {
        const DirectoryStats stats = measurePath(folder, context);
        std::optional<QString> lock = codingToolLock(folder, activity);
        // A folder without a known modification time counts as recently changed. With idleDays at
        // 7 the limit is 604,800 seconds: a change 604,799 seconds ago locks, one exactly 604,800
        // seconds ago does not. A time in the future gives a negative span and locks too. The cast
        // comes before the multiplication so that it is done in 64 bits.
        if (!lock && (!stats.newestModification
                      || stats.newestModification->secsTo(context.now) < qint64(context.options.idleDays) * secondsPerDay))
            lock = Copy::worktreeChangedRecently(context.options.idleDays);
        if (!lock && stats.partial) {
            lock = Copy::filesCouldNotRead();
            unreadable = true;
        }
        result.items.push_back(orphanItem(folder, stats, lock, context.home));
    }
    // Items gathered above stay in the result; the note only says that there may be more orphans
    // than these.
    if (found.undecided) {
        result.partial = true;
        result.errors.push_back(someFoldersCouldNotBeRead);
    } else {
        result.partial = unreadable;
    }
    return result;
}

ScanResult WorktreeSource::unregisteredItems(const std::vector<Listed>& listings, const ScanContext& context)
{
    // Paths from all listings are collected before any folder is looked at, because a worktree
    // inside one repository's folder may be registered with another. Stale and bare entries count
    // as listed too.
    QSet<QString> listedForms;
    for (const auto& listed : listings)
        for (const auto& entry : listed.entries)
            if (entry.path.is_absolute())
                listedForms.unite(WorktreeDiscovery::normalizedPath(entry.path));

    bool failed = false;
    std::vector<std::filesystem::path> candidates;
    for (const auto& listed : listings) {
        const auto folder = listed.repo / ".claude" / "worktrees";
        // A repository without this folder is passed over silently. One whose folder cannot be
        // read sets the flag, and the others are still searched.
        if (entryKind(folder) != EntryKind::directory)
            continue;
        const auto listing = visibleEntries(folder);
        failed = failed || listing.unreadable;
        for (const auto& entry : listing.entries) {
            const auto candidate = folder / entry.name;
            // One form in common with the listed paths is enough to count as registered.
            if (entry.kind == EntryKind::directory && !WorktreeDiscovery::normalizedPath(candidate).intersects(listedForms))
                candidates.push_back(WorktreeDiscovery::standardized(candidate));
        }
    }
    sortByPath(candidates);
    // std::unique drops only equal neighbours, so the sort above has to come first.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    ScanResult result;
    for (const auto& folder : candidates)
        result.items.push_back(WorktreeOrphans::unregisteredFolderItem(folder, context).withOrigin(
            detectWorktreeOrigin(folder, std::nullopt, context.home)));
    if (failed) {
        result.partial = true;
        result.errors.push_back(someFoldersCouldNotBeRead);
    }
    return result;
}

// Git prunes a repository's stale records in one run, so they share one item, and a note holds
// back the whole of it. Locked records are not counted, as git's prune keeps them: three prunable
// entries of which one is locked give a count of two.
ScanResult WorktreeSource::pruneItems(const std::vector<Listed>& listings,
                                      const std::vector<std::filesystem::path>& gitFileFolders, const PlatformLayout& layout)
{
    ScanResult result;
    for (const auto& listed : listings) {
        std::vector<WorktreeEntry> stale;
        for (const auto& entry : listed.entries)
            if (entry.isPrunable && !entry.isLocked)
                stale.push_back(entry);
        if (stale.empty())
            continue;
        const auto note = WorktreeOrphans::staleRecordNote(stale, listed.repo, gitFileFolders, layout);
        result.items.push_back(pruneItem(listed.repo, qint64(stale.size()), note));
    }
    return result;
}

std::optional<QString> WorktreeSource::pruneRefusal(const std::filesystem::path& repo, const ShellRunning& shell,
                                                   const PlatformLayout& layout)
{
    const auto listed = runGit(repo, {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"),
                                      QStringLiteral("-z")},
                               shell);
    // Without a fresh listing nothing can be judged, so the prune is refused.
    if (!listed || listed->status != 0)
        return Copy::gitCouldNotList();
    std::vector<WorktreeEntry> stale;
    for (const auto& entry : WorktreeEntry::parsePorcelain(listed->stdoutBytes))
        if (entry.isPrunable && !entry.isLocked)
            stale.push_back(entry);
    // No stale record is left to drop, so the item no longer describes the repository, and this is
    // a refusal too.
    if (stale.empty())
        return Copy::itemChangedSinceScan();
    return WorktreeOrphans::staleRecordNote(stale, repo, {}, layout);
}

// Orphans are judged from the walk alone and merged in whatever scanRepositories returns, so they
// still appear when git is not installed or could not be run.
ScanResult WorktreeSource::scan(const ScanContext& context) const
{
    const auto walk = HomeWalk::ofHome(context);
    ScanResult orphans = orphanItems(walk->projects.gitFileDirectories, walk->projects.failed, context);
    ScanResult repositories = scanRepositories(context, walk->repositories, walk->projects.gitFileDirectories);
    return ScanResult::merged({repositories, orphans});
}

ScanResult WorktreeSource::scanRepositories(const ScanContext& context, WorktreeDiscovery::Repositories discovery,
                                            const std::vector<std::filesystem::path>& gitFileFolders) const
{
    // Sorting comes before the listing because linkedWorktrees gives a folder listed twice to the
    // first repository; the outcome then does not depend on the order of the walk.
    sortByPath(discovery.urls);
    std::vector<ScanResult> parts;
    if (discovery.failed)
        parts.push_back(noteOnly(someFoldersCouldNotBeRead));
    if (discovery.urls.empty())
        return ScanResult::merged(std::move(parts));
    // Has to precede the first git call: on macOS without these tools the system's git is only a
    // stub that asks to install them.
    if (!commandLineToolsInstalled(*context.shell, context.layout))
        return ScanResult::empty();

    // git is there but could not be run (a time-out, a failed start): nothing git would judge is
    // shown, and the scan says it is incomplete.
    const auto gitUnavailable = [&parts] {
        // Notes already gathered are kept beside this one. The merge moves parts away, so a caller
        // has to return the result at once.
        parts.push_back(noteOnly(Copy::gitCouldNotReportStatus()));
        return ScanResult::merged(std::move(parts));
    };

    auto listings = listWorktrees(discovery.urls, context);
    if (!listings)
        return gitUnavailable();
    const auto worktrees = linkedWorktrees(listings->listed);
    // The process table is asked once, by whichever worktree needs it first.
    std::mutex activityMutex;
    AppActivity activity(codingAgentsApp(), context.processes);
    // Finished before the inspections begin and only read after that, so their threads need no
    // lock for it.
    const auto branches = defaultBranches(worktrees, context);
    GitHubAvailability github(context.options.githubMergeCheck, context.shell, ghLocator_);
    parts.insert(parts.end(), listings->failures.begin(), listings->failures.end());

    using Answer = std::expected<ScanResult, GitUnavailable>;
    auto inspected = gitEach<Answer>(worktrees.size(), context, [&](std::size_t i) -> Answer {
        const LinkedWorktree& worktree = worktrees[i];
        const auto origin = detectWorktreeOrigin(worktree.url, worktree.listedBranch, context.home);
        const auto branch = branches.find(worktree.repo.native());
        auto result = inspect(worktree, context, activity, activityMutex,
                              branch == branches.end() ? std::nullopt : std::optional(branch->second), github);
        if (!result)
            return result;
        return withOrigin(origin, std::move(*result));
    });
    // Tested before any answer is moved into parts, so no worktree judged by git appears beside
    // the note that git could not be run.
    if (std::any_of(inspected.begin(), inspected.end(), [](const auto& answer) { return answer && !*answer; }))
        return gitUnavailable();
    bool stopped = listings->stopped;
    // The case of a git that could not run has returned above, so an empty slot here can only mean
    // that a stop kept the inspection from beginning.
    for (auto& answer : inspected) {
        if (answer)
            parts.push_back(std::move(**answer));
        else
            stopped = true;
    }
    // Marks the result as partial without a message, since a stop is not an error to report.
    if (stopped)
        parts.push_back(ScanResult{{}, true, {}});
    parts.push_back(unregisteredItems(listings->listed, context));
    parts.push_back(pruneItems(listings->listed, gitFileFolders, context.layout));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
