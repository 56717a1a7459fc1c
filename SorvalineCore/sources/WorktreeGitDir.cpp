/*
 * Follows the two-way link between a linked worktree and its git directory: resolve reads the
 * folder's ".git" file to find the directory, and recordedWorktreePath reads the way back.
 * Activity dates and the check for moved worktrees are built on these two. A separate tree walk
 * looks for ".git" entries inside folders. Where a check cannot be finished, the answer leans
 * towards keeping the folder.
 */
#include "sources/WorktreeGitDir.h"

#include "files/FileStatus.h"
#include "files/RegularFile.h"
#include "files/TreeWalker.h"
#include "sources/EntryKind.h"
#include "sources/GitRunner.h"
#include "sources/PathState.h"
#include "sources/SmallTextFile.h"
#include "sources/SourceHelpers.h"
#include "sources/WorktreeDiscovery.h"
#include "system/FileTimes.h"

#include <QStringList>

#include <string>
#include <string_view>

#include <sys/stat.h>

namespace sorvaline {

namespace {

std::optional<QDateTime> regularFileDate(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::no);
    if (!status || !S_ISREG(status->stat.st_mode))
        return std::nullopt;
    return dateFromFileTime(status->stat.st_mtim);
}

// A missing date never hides a known one; the result is empty when both are.
std::optional<QDateTime> later(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

// Every entry below, hidden ones included, links not followed; anything that cannot be read counts
// as found, so that a caller refuses rather than removes. The first find ends the walk on every thread.
class GitEntryFinder : public WalkVisitor {
public:
    explicit GitEntryFinder(std::stop_source& stop) : stop_(stop) {}
    WalkAction visit(const WalkEntry& entry) override
    {
        if (entry.name == ".git")
            mark();
        return WalkAction::enter;
    }
    void fail(std::string_view, const SystemCallError&) override { mark(); }
    // Each fork has its own found flag and shares the stop source, so threads do not write to the
    // same flag; join brings the flags together.
    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<GitEntryFinder>(stop_); }
    void join(WalkVisitor& other) override { found = found || static_cast<GitEntryFinder&>(other).found; }
    bool found = false;

private:
    void mark()
    {
        found = true;
        stop_.request_stop();
    }
    std::stop_source& stop_;
};

// The walk has a stop source of its own, so that a find ends this walk and not the whole scan; the
// callback passes a stop of the scan on to it.
bool holdsGitEntry(const std::filesystem::path& folder, const std::stop_token& scanStop, WalkPool* pool)
{
    std::stop_source stop;
    const std::stop_callback stopWithScan(scanStop, [&stop] { stop.request_stop(); });
    GitEntryFinder finder(stop);
    WalkOptions options;
    // A repository on a disk mounted inside the folder must be found too.
    options.crossMounts = true;
    options.stop = stop.get_token();
    options.pool = pool;
    walkTree(folder, FollowLinks::no, finder, options);
    // After a stop the walk may have missed entries, so "not found" would prove nothing.
    return finder.found || scanStop.stop_requested();
}

bool sharesForm(const QSet<QString>& a, const QSet<QString>& b)
{
    return a.intersects(b);
}

} // namespace

namespace WorktreeGitDir {

// A ".git" folder, as a main checkout has, gives none: a linked worktree has a regular file there.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& worktree)
{
    if (entryKind(worktree / ".git") != EntryKind::file)
        return std::nullopt;
    const auto bytes = readRegularFile(worktree / ".git", smallTextFileLimit);
    if (!bytes || !*bytes)
        return std::nullopt;
    // Read as git reads it, so that a worktree git works in is never taken for an orphan: the path is
    // the rest of the file, kept byte for byte, less the line feeds and carriage returns that end it.
    constexpr std::string_view prefix = "gitdir: ";
    std::string_view rest((*bytes)->constData(), std::size_t((*bytes)->size()));
    if (!rest.starts_with(prefix))
        return std::nullopt;
    rest.remove_prefix(prefix.size());
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    // Blanks alone name no folder worth judging; and the system would end the path at a NUL, and so
    // name another git directory than the file does.
    if (rest.find_first_not_of(" \t") == std::string_view::npos || rest.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::filesystem::path target{std::string(rest)};
    // A relative target starts from the worktree: "../r/.git/worktrees/w" read in "/p/w" gives
    // "/p/r/.git/worktrees/w".
    return WorktreeDiscovery::standardized(target.is_absolute() ? target : worktree / target);
}

Activity activity(const std::filesystem::path& worktree)
{
    const auto gitDir = resolve(worktree);
    // Without a git directory the kind stays unreadable, which callers must tell apart from newest
    // with no date, the result when neither file below has one.
    if (!gitDir || entryKind(*gitDir) != EntryKind::directory)
        return {};
    return {Activity::Kind::newest, later(regularFileDate(*gitDir / "index"), regularFileDate(*gitDir / "logs" / "HEAD"))};
}

// Size and the partial flag come from the folder alone; the git directory adds nothing but a
// possibly later date.
DirectoryStats mergedStats(const DirectoryStats& stats, const std::optional<QDateTime>& date)
{
    DirectoryStats merged;
    merged.allocatedBytes = stats.allocatedBytes;
    merged.partial = stats.partial;
    merged.newestModification = later(stats.newestModification, date);
    return merged;
}

bool containsGitMetadata(const std::vector<std::filesystem::path>& urls, std::stop_token stop, WalkPool* pool)
{
    for (const auto& url : urls) {
        // The name is checked before the kind, so a ".git" file or link counts as well, and
        // without a walk.
        if (url.filename() == ".git")
            return true;
        if (entryKind(url) == EntryKind::directory && holdsGitEntry(url, stop, pool))
            return true;
    }
    return false;
}

} // namespace WorktreeGitDir

// The first line that is not blank decides: if it does not end in "/.git", later lines are not
// tried.
std::optional<QString> recordedWorktreePath(const std::filesystem::path& gitDir)
{
    const auto text = readSmallTextFile(gitDir / "gitdir");
    if (!text)
        return std::nullopt;
    for (const QString& line : text->split(u'\n')) {
        const QString trimmed = trimSpacesAndTabs(line);
        if (trimmed.isEmpty())
            continue;
        if (!trimmed.endsWith(QStringLiteral("/.git")) || trimmed.contains(QChar(u'\0')))
            return std::nullopt;
        // Removes the five characters of "/.git": "/w/a/.git" gives "/w/a".
        return trimmed.chopped(5);
    }
    return std::nullopt;
}

// Tells whether a candidate folder is a listed worktree that now lies elsewhere. Say "/a/w" was
// moved to "/b/w": the ".git" file in "/b/w" still leads to the repository's git directory, whose
// record still says "/a/w". That path is among the entries, so the answer is true.
bool hasMovedListedWorktree(const std::vector<WorktreeEntry>& entries, const std::filesystem::path& repository,
                            const std::vector<std::filesystem::path>& candidates)
{
    const QSet<QString> adminForms = WorktreeDiscovery::normalizedPath(repository / ".git" / "worktrees");
    std::vector<QSet<QString>> listedForms;
    for (const auto& entry : entries)
        if (entry.path.is_absolute())
            listedForms.push_back(WorktreeDiscovery::normalizedPath(entry.path));
    for (const auto& candidate : candidates) {
        const auto gitDir = WorktreeGitDir::resolve(candidate);
        if (!gitDir)
            continue;
        // The git directory must lie directly in this repository's ".git/worktrees" and still
        // exist; otherwise the candidate says nothing about these entries.
        if (!sharesForm(WorktreeDiscovery::normalizedPath(gitDir->parent_path()), adminForms)
            || pathState(*gitDir) != PathState::exists)
            continue;
        const auto recorded = recordedWorktreePath(*gitDir);
        // The candidate belongs to this repository but its recorded place is unknown, so it may be
        // any of the entries and counts as moved.
        if (!recorded)
            return true;
        const auto recordedForms = WorktreeDiscovery::normalizedPath(recorded->toStdString());
        for (const auto& forms : listedForms)
            if (sharesForm(recordedForms, forms))
                return true;
    }
    return false;
}

} // namespace sorvaline
