/*
 * Runs WorktreeSource over real git repositories in a temporary home and checks how it classifies
 * the folders it finds: linked worktrees, ignored build output, orphans, unregistered folders and
 * stale records. A test builds its repositories with git, scans through the fixture and looks the
 * items up by id. Commands pass through an intercepting shell, which records calls and can replace
 * single answers, while running processes come from a fake inspector. Files are not aged: the
 * scan's clock is moved forward instead, so the number of days passed in decides whether work
 * counts as recent.
 */
#include "FakeProcessInspector.h"
#include "GitRepos.h"

#include "files/WalkPool.h"
#include "sources/GitRunner.h"
#include "sources/ListingFailure.h"
#include "sources/WorktreeSource.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorvaline;

namespace {

QString qtext(const std::filesystem::path& p)
{
    return QString::fromStdString(p.native());
}

bool somethingAt(const std::filesystem::path& p)
{
    // lstat does not follow links, so a dangling symbolic link still counts as something there. A
    // failed call of whatever kind reads as nothing.
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

class WorktreeSourceRepo : public test::GitRepos {
protected:
    void SetUp() override
    {
        GitRepos::SetUp();
        shell_ = std::make_shared<test::InterceptingShell>(runner_);
        processes_ = std::make_shared<test::FakeProcessInspector>();
        repo_ = makeRepo("home/code/repo");
        // Committed before any worktree is added, so branches started from this repository carry
        // it and ignore node_modules/ and .env without further setup.
        commitFile(repo_, ".gitignore", "node_modules/\n.env\n");
    }

    // A worktree under the home folder on a new branch with one commit of its own.
    std::filesystem::path addWorktree(const std::string& name, const QString& branch)
    {
        const auto wt = home_ / "code" / name;
        git(repo_, {"worktree", "add", "-q", "-b", branch, qtext(wt)});
        // This commit is on the new branch alone, which keeps the worktree locked until a test
        // pushes or merges it. The tests merge with --ff-only, which works only while the main
        // checkout has gained no commit of its own since the branch began.
        commitFile(wt, "work-" + name + ".txt", "work\n");
        return wt;
    }

    // With 30 days added, a commit made moments ago is past the 7-day stale period; with 0 it is
    // still recent. Leaving the pool null gives the one-by-one scan that pooled runs are compared
    // with.
    ScanResult scan(int daysLater = 30, std::optional<PlatformLayout> layout = std::nullopt, WalkPool* pool = nullptr)
    {
        auto context = ScanContext::make(home_, shell_, processes_, QDateTime::currentDateTimeUtc().addDays(daysLater), true,
                                         ScanOptions::standard(), RegenerableRoots{home_, std::nullopt, std::nullopt},
                                         layout ? *layout : PlatformLayout::forLinux(home_));
        context.pool = pool;
        return WorktreeSource(SourceID::worktrees, true, ToolLocator{{}, {}}).scan(context);
    }

    static const ScanItem* find(const ScanResult& result, const std::filesystem::path& folder, const QString& suffix)
    {
        // The whole id must match: for a worktree at /tmp/x/code/feature the removal item is
        // worktrees./tmp/x/code/feature.remove. The pointer returned leads into `result`, so
        // `result` has to outlive it.
        const QString id = QStringLiteral("worktrees.") + qtext(folder) + suffix;
        for (const auto& item : result.items)
            if (item.id == id)
                return &item;
        return nullptr;
    }

    const ScanItem& removeItem(const ScanResult& result, const std::filesystem::path& wt)
    {
        const ScanItem* item = find(result, wt, QStringLiteral(".remove"));
        // A missing item is recorded as a failure, yet the caller still needs something to refer
        // to. The fallback is static because a local one would be gone on return.
        static const ScanItem none;
        EXPECT_NE(item, nullptr) << "no remove item for " << wt;
        return item ? *item : none;
    }

    std::shared_ptr<test::InterceptingShell> shell_;
    std::shared_ptr<test::FakeProcessInspector> processes_;
    std::filesystem::path repo_;
};

TEST_F(WorktreeSourceRepo, CleanOldUnpushedWorktreeIsLockedUntilIntegrated)
{
    const auto wt = addWorktree("feature", "claude/feature");
    const auto result = scan();
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
    const ScanItem& item = removeItem(result, wt);
    // Clean and old enough, the worktree is held back by its one commit, which is neither pushed
    // nor on main. Its claude/ branch gives it the claudeCode origin, where merged-branch in a
    // later test gets `other`.
    EXPECT_EQ(item.safety, SafetyLevel::locked);
    EXPECT_EQ(item.lockReason, Copy::commitsNotMainBranch());
    EXPECT_EQ(item.title, Copy::worktreeTitle(QStringLiteral("feature"), QStringLiteral("claude/feature")));
    EXPECT_EQ(item.origin, WorktreeOrigin::claudeCode);
    // The command runs from the main repository, since it deletes the very folder it would
    // otherwise be working in.
    EXPECT_EQ(item.action, ActionKind::command({"git", "-C", qtext(repo_), "worktree", "remove", qtext(wt)}));
    EXPECT_GT(item.size, 0);
}

TEST_F(WorktreeSourceRepo, RecentWorkIsLockedForTheStalePeriod)
{
    const auto wt = addWorktree("fresh", "feature");
    // Merging rules out missing integration as the reason, so the age of the work alone can lock
    // the item.
    git(repo_, {"merge", "-q", "--ff-only", "feature"});
    EXPECT_EQ(removeItem(scan(0), wt).lockReason, Copy::worktreeChangedRecently(7));
}

TEST_F(WorktreeSourceRepo, PushedAndMergedWorktreesAreOffered)
{
    const auto pushed = addWorktree("pushed", "pushed-branch");
    // A local bare repository serves as the remote, so the push creates a real
    // origin/pushed-branch ref without a network. That branch is never merged, so the push by
    // itself has to lift the lock.
    const auto bare = temp_.makeDir("remote.git");
    git(bare, {"init", "-q", "--bare"});
    git(repo_, {"remote", "add", "origin", qtext(bare)});
    git(pushed, {"push", "-q", "origin", "pushed-branch"});
    const auto merged = addWorktree("merged", "merged-branch");
    git(repo_, {"merge", "-q", "--ff-only", "merged-branch"});

    const auto result = scan();
    const ScanItem& p = removeItem(result, pushed);
    EXPECT_EQ(p.safety, SafetyLevel::yellow);
    EXPECT_EQ(p.lockReason, std::nullopt);
    EXPECT_TRUE(p.explanation.ifRemoved.contains(QStringLiteral("origin/pushed-branch")));
    const ScanItem& m = removeItem(result, merged);
    EXPECT_EQ(m.safety, SafetyLevel::yellow);
    EXPECT_EQ(m.explanation.ifRemoved,
              Copy::worktreeIfRemoved(QStringLiteral("merged-branch"), true, Integration::merged(QStringLiteral("main")), 0, 0, 0));
    EXPECT_EQ(m.origin, WorktreeOrigin::other);
}

TEST_F(WorktreeSourceRepo, UnsavedWorkLocksTheRemoveItem)
{
    const auto modified = addWorktree("modified", "m");
    writeText(modified / "README", "changed\n");
    // README is tracked and this file is not, which gives the (1, 1) expected below. Changing
    // README alone gives (1, 0) in the threaded test.
    writeText(modified / "new.txt", "new\n");
    const auto hidden = addWorktree("hidden", "h");
    // The skip-worktree mark makes git status leave out changes to README, so status alone would
    // show this worktree as clean. The lock has to come from the mark itself.
    git(hidden, {"update-index", "--skip-worktree", "README"});
    writeText(hidden / "README", "hidden change\n");
    const auto detached = home_ / "code" / "detached";
    git(repo_, {"worktree", "add", "-q", "--detach", qtext(detached)});
    // No branch holds this commit. Only the worktree's detached HEAD leads to it, so removing the
    // worktree would leave it without a ref; the title has no branch to show either.
    commitFile(detached, "lost.txt", "only here\n");

    const auto result = scan();
    EXPECT_EQ(removeItem(result, modified).lockReason, Copy::worktreeUncommittedLock(1, 1));
    EXPECT_EQ(removeItem(result, hidden).lockReason, Copy::trackedFilesMarkedGit());
    const ScanItem& d = removeItem(result, detached);
    EXPECT_EQ(d.lockReason, Copy::worktreeNotBranchCommits());
    EXPECT_EQ(d.title, Copy::worktreeTitle(QStringLiteral("detached"), std::nullopt));
}

TEST_F(WorktreeSourceRepo, IgnoredBuildOutputIsOfferedAndAHiddenRepositoryInsideLocksBoth)
{
    const auto plain = addWorktree("plain", "plain");
    writeText(plain / "node_modules/pkg/index.js", std::string(10000, 'x'));
    writeText(plain / ".env", "SECRET=1\n");
    const auto nested = addWorktree("nested", "nested");
    // A .git folder below an ignored path belongs to a separate repository. Removing the worktree
    // and clearing its ignored files would each take it along, so both items carry the same lock.
    writeText(nested / "node_modules/dep/.git/HEAD", "ref: refs/heads/main\n");
    writeText(plain / "README", "dirty\n");

    const auto result = scan();
    const ScanItem* artifacts = find(result, plain, QStringLiteral(".artifacts"));
    ASSERT_NE(artifacts, nullptr);
    EXPECT_EQ(artifacts->safety, SafetyLevel::yellow); // not held back by the uncommitted change
    // The ignored .env is left out of the quarantine list. The removal item mentions it instead,
    // because removing the worktree would delete it too.
    EXPECT_EQ(artifacts->urls, std::vector<std::filesystem::path>{plain / "node_modules"});
    EXPECT_EQ(artifacts->action, ActionKind::quarantine());
    EXPECT_EQ(artifacts->origin, WorktreeOrigin::other);
    EXPECT_TRUE(removeItem(result, plain).explanation.ifRemoved.contains(QStringLiteral("(like .env)")));

    EXPECT_EQ(removeItem(result, nested).lockReason, Copy::ignoredFilesContainAnother());
    const ScanItem* nestedArtifacts = find(result, nested, QStringLiteral(".artifacts"));
    ASSERT_NE(nestedArtifacts, nullptr);
    EXPECT_EQ(nestedArtifacts->lockReason, Copy::ignoredFilesContainAnother());
}

TEST_F(WorktreeSourceRepo, ALocalCleanFilterNeverRuns)
{
    const auto wt = addWorktree("filtered", "filtered");
    const auto marker = temp_.path() / "filter-ran";
    // Worktrees share their repository's local config, so this filter applies in `wt` as well. It
    // would create the marker and pass the content through cat unchanged, so a marker after the
    // scan would prove that git ran the command.
    git(repo_, {"config", "filter.mark.clean", QStringLiteral("touch ") + qtext(marker) + QStringLiteral("; cat")});
    writeText(wt / ".gitattributes", "*.bin filter=mark\n");
    writeText(wt / "data.bin", "payload\n");

    const auto result = scan();
    // The two new files would also count as uncommitted work, but the settings are the reason
    // given.
    EXPECT_EQ(removeItem(result, wt).lockReason, Copy::repositorySettingsRunCommandsDuring());
    EXPECT_FALSE(somethingAt(marker));
}

TEST_F(WorktreeSourceRepo, SubmodulesAreNotJudged)
{
    const auto library = makeRepo("library");
    const auto wt = addWorktree("withsub", "withsub");
    // Current git refuses to clone submodules from a local path by default, so the file protocol
    // is allowed for this one command; without that the submodule could not be added.
    git(wt, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", qtext(library), "lib"});
    git(wt, {"commit", "-q", "-m", "submodule"});
    // The submodule is committed, so no uncommitted change explains the lock. The branch is
    // unmerged as well, which means the submodule reason takes precedence over missing
    // integration.
    EXPECT_EQ(removeItem(scan(), wt).lockReason, Copy::containsGitSubmodulesState());
}

TEST_F(WorktreeSourceRepo, GitLockedAndInUseWorktrees)
{
    const auto locked = addWorktree("locked", "locked");
    git(repo_, {"worktree", "lock", qtext(locked)});
    const auto busy = addWorktree("busy", "busy");
    // This worktree has git's lock and a running process at once, so the test also fixes their
    // order: the process is reported ahead of git's mark.
    git(repo_, {"worktree", "lock", qtext(busy)});
    processes_->setProcessTable({{9, QStringLiteral("/home/u/.local/bin/codex")}});
    processes_->setWorkingDirectory(9, ProcessQuery<std::optional<std::filesystem::path>>::known(busy));

    const auto result = scan();
    EXPECT_EQ(removeItem(result, locked).lockReason, Copy::gitWorktreeMarkedLocked());
    EXPECT_EQ(removeItem(result, locked).explanation.ifRemoved, Copy::gitWorktreeRemoveDeletes());
    EXPECT_EQ(removeItem(result, busy).lockReason, Copy::runningClaudeCodeCodex());
}

// Worktrees of every kind, inspected side by side on the scan's threads, come out as one by one.
TEST_F(WorktreeSourceRepo, WorktreesInspectedOnTheScansThreadsGiveTheSameResult)
{
    const auto merged = addWorktree("merged", "merged");
    git(repo_, {"merge", "-q", "--ff-only", "merged"});
    const auto modified = addWorktree("modified", "modified");
    writeText(modified / "README", "changed\n");
    const auto locked = addWorktree("locked", "locked");
    git(repo_, {"worktree", "lock", qtext(locked)});
    const auto busy = addWorktree("busy", "busy");
    processes_->setProcessTable({{9, QStringLiteral("/home/u/.local/bin/codex")}});
    processes_->setWorkingDirectory(9, ProcessQuery<std::optional<std::filesystem::path>>::known(busy));
    const auto other = makeRepo("home/code/other");
    git(other, {"worktree", "add", "-q", "-b", "side", qtext(home_ / "code" / "side")});
    addWorktree("unpushed", "claude/unpushed");

    const ScanResult expected = scan();
    // One item for each linked worktree: merged, modified, locked, busy, side and unpushed. The
    // main checkouts of the two repositories add none.
    ASSERT_EQ(expected.items.size(), 6u);
    EXPECT_EQ(removeItem(expected, modified).lockReason, Copy::worktreeUncommittedLock(1, 0));
    EXPECT_EQ(removeItem(expected, busy).lockReason, Copy::runningClaudeCodeCodex());
    WalkPool pool(WalkPool::Limits{4, 4});
    EXPECT_EQ(scan(30, std::nullopt, &pool), expected);

    // git that cannot report one worktree's status leaves the whole answer incomplete either way.
    shell_->setIntercept([&](const QString&, const QStringList& arguments) -> std::optional<ShellOutcome> {
        // Both the subcommand and the folder must match, so git still answers for the other five
        // worktrees. Even so the expected result has no items: a single time-out empties the list
        // instead of leaving a shortened one.
        if (arguments.contains(QStringLiteral("status")) && arguments.contains(qtext(busy)))
            return std::unexpected(ShellError::timedOut("/usr/bin/git"));
        return std::nullopt;
    });
    const ScanResult unavailable = scan();
    EXPECT_EQ(unavailable, (ScanResult{{}, true, {Copy::gitCouldNotReportStatus()}}));
    EXPECT_EQ(scan(30, std::nullopt, &pool), unavailable);
}

TEST_F(WorktreeSourceRepo, InheritedGitDirectoryChangesNothing)
{
    addWorktree("one", "one");
    const auto before = scan();
    // Created before the variables are set, so they cannot disturb its setup. GIT_DIR overrides
    // the folder git is started in, so a scan that passed it on would look at this repository
    // instead. The environment belongs to the whole test process, so the variables are removed
    // right after the one scan.
    const auto other = makeRepo("elsewhere");
    ::setenv("GIT_DIR", (other / ".git").c_str(), 1);
    ::setenv("GIT_WORK_TREE", other.c_str(), 1);
    const auto after = scan();
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
    EXPECT_EQ(after, before);
    // Two empty results would also compare equal, so this makes sure that there was something to
    // compare.
    EXPECT_FALSE(before.items.empty());
}

TEST_F(WorktreeSourceRepo, UnregisteredFoldersAndStaleRecords)
{
    const auto claude = repo_ / ".claude" / "worktrees";
    const auto listed = claude / "listed";
    git(repo_, {"worktree", "add", "-q", "-b", "claude/listed", qtext(listed)});
    std::filesystem::create_directories(claude / "old");
    // Like `old`, this is an empty folder unknown to git. The two differ only in the leading dot,
    // which is enough to keep this one out of the result.
    std::filesystem::create_directories(claude / ".hidden");
    writeText(claude / "file.txt", "x\n");

    const auto gone = addWorktree("gone", "gone");
    // Deleting the folder without telling git leaves its record in the repository. That record
    // becomes the prune item with a count of 1, and no removal item appears because no folder is
    // left to remove.
    std::filesystem::remove_all(gone);

    const auto result = scan();
    EXPECT_EQ(find(result, listed, QStringLiteral(".unregistered")), nullptr);
    EXPECT_EQ(find(result, claude / ".hidden", QStringLiteral(".unregistered")), nullptr);
    const ScanItem* old = find(result, claude / "old", QStringLiteral(".unregistered"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->title, QStringLiteral("Folder old"));
    EXPECT_EQ(old->safety, SafetyLevel::locked);
    // An empty folder has no branch to tell its origin, so this value comes from its place under
    // .claude/worktrees.
    EXPECT_EQ(old->origin, WorktreeOrigin::claudeCode);

    const ScanItem* prune = find(result, repo_, QStringLiteral(".prune"));
    ASSERT_NE(prune, nullptr);
    EXPECT_EQ(prune->title, Copy::staleWorktreeRecordsTitle(1, QStringLiteral("repo")));
    EXPECT_EQ(prune->safety, SafetyLevel::green);
    EXPECT_EQ(prune->origin, std::nullopt);
    EXPECT_EQ(prune->action, ActionKind::command({"git", "-C", qtext(repo_), "worktree", "prune"}));
    EXPECT_EQ(find(result, gone, QStringLiteral(".remove")), nullptr);
}

TEST_F(WorktreeSourceRepo, WorktreeWhoseRepositoryWasDeletedIsAnOrphan)
{
    const auto other = makeRepo("home/gone-repo");
    const auto wt = home_ / "orphan";
    git(other, {"worktree", "add", "-q", "-b", "x", qtext(wt)});
    // The worktree's administrative folder was inside the deleted repository, so the .git file in
    // `wt` now points at nothing. With no repository left to run a worktree removal from, the
    // item's action is quarantine.
    std::filesystem::remove_all(other);

    const auto old = scan(31);
    const ScanItem* orphan = find(old, wt, QStringLiteral(".orphan"));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->safety, SafetyLevel::yellow);
    EXPECT_EQ(orphan->action, ActionKind::quarantine());
    EXPECT_EQ(orphan->origin, WorktreeOrigin::other);

    // Orphans wait 30 days where linked worktrees wait 7: 31 days is past that, 3 days is not. The
    // item is still listed, but with a lock.
    const auto changed = scan(3);
    const ScanItem* recent = find(changed, wt, QStringLiteral(".orphan"));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->lockReason, Copy::worktreeChangedRecently(30));
}

// git reads a ".git" file ending in a carriage return and a line feed, so its worktree is live.
TEST_F(WorktreeSourceRepo, AGitFileWithWindowsLineEndsKeepsItsWorktreeLinked)
{
    const auto wt = addWorktree("crlf", QStringLiteral("crlf"));
    const std::string gitDir = git(wt, {"rev-parse", "--absolute-git-dir"}).toStdString();
    writeText(wt / ".git", "gitdir: " + gitDir + "\r\n");
    // Checks the premise with real git first: the rewritten file must lead to the same directory
    // as before. Otherwise the expectations below would say nothing about a live worktree.
    ASSERT_EQ(git(wt, {"rev-parse", "--absolute-git-dir"}).toStdString(), gitDir);

    const auto result = scan(31);
    EXPECT_NE(find(result, wt, QStringLiteral(".remove")), nullptr);
    EXPECT_EQ(find(result, wt, QStringLiteral(".orphan")), nullptr);
    EXPECT_FALSE(result.partial);
}

// Items whose folders lie at or below `folder`.
std::vector<const ScanItem*> itemsAt(const ScanResult& result, const std::filesystem::path& folder)
{
    // The pointers lead into `result`, which must outlive them. The slash added in the comparison
    // keeps a folder such as /x/odd from matching /x/odd-2. An item with two matching urls is
    // entered twice.
    std::vector<const ScanItem*> found;
    for (const auto& item : result.items)
        for (const auto& url : item.urls)
            if (url == folder || url.native().starts_with(folder.native() + "/"))
                found.push_back(&item);
    return found;
}

// git calls that name `folder`, read as text.
std::size_t callsNaming(const test::InterceptingShell& shell, const std::filesystem::path& folder, const QString& subcommand)
{
    // Decoding turns bytes that are not UTF-8 into U+FFFD, so a call made with a wrongly decoded
    // name is counted under the folder it wrongly names. An argument must equal the folder; paths
    // below it do not count.
    const QString text = QString::fromStdString(folder.native());
    const auto calls = shell.calls();
    return std::size_t(std::count_if(calls.begin(), calls.end(), [&](const QStringList& call) {
        return call.contains(text) && call.contains(subcommand);
    }));
}

// git lists a worktree folder whose name is not UTF-8. Read as text it would name another folder, here
// one that exists: that one is never judged in its place, nor is git run in it.
TEST_F(WorktreeSourceRepo, AWorktreeFolderThatIsNotUtf8IsNeverTakenForAnother)
{
    // Arguments are text, so the byte comes in by a move that the worktree's record follows, as git's repair does.
    const auto plain = addWorktree("odd", QStringLiteral("odd"));
    const auto wt = home_ / "code" / "odd\xff";
    std::filesystem::rename(plain, wt);
    writeText(repo_ / ".git/worktrees/odd/gitdir", (wt / ".git").native() + "\n");
    // The bytes ef bf bd are U+FFFD in UTF-8, so reading odd\xff as text yields exactly this
    // folder's name.
    const auto decoy = temp_.makeDir("home/code/odd\xef\xbf\xbd");
    writeText(decoy / "notes.txt", "not a worktree\n");
    const auto result = scan(31);
    EXPECT_TRUE(itemsAt(result, decoy).empty());
    EXPECT_EQ(callsNaming(*shell_, decoy, "status") + callsNaming(*shell_, decoy, "config"), 0u);
    // git is asked about the real folder by its bytes, as its working folder, and judges it as any other.
    const auto items = itemsAt(result, wt);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->safety, SafetyLevel::locked);
    EXPECT_EQ(items[0]->lockReason, Copy::commitsNotMainBranch());
    EXPECT_FALSE(result.partial);
    // As git lists it.
    const auto listing = runGit(repo_, {"worktree", "list", "--porcelain", "-z"}, runner_);
    ASSERT_TRUE(listing && listing->status == 0);
    // Parsing works on the raw bytes, since text would already have lost the ff. Git lists the
    // main checkout first, so the moved worktree is the second entry.
    const auto entries = WorktreeEntry::parsePorcelain(listing->stdoutBytes);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].path, wt);
}

// The same for a repository folder: its worktrees are never listed from another repository.
TEST_F(WorktreeSourceRepo, ARepositoryFolderThatIsNotUtf8IsNeverListedAsAnother)
{
    const auto decoy = makeRepo("home/other\xef\xbf\xbd");
    git(decoy, {"worktree", "add", "-q", "-b", "w", qtext(home_ / "decoy-wt")});
    // Made under a plain name and then renamed, because the arguments given to git are text and
    // cannot carry the ff byte. If its name were decoded, the decoy would be listed twice instead
    // of the one time expected below.
    std::filesystem::rename(makeRepo("home/other-plain"), home_ / "other\xff");

    const auto result = scan(31);
    EXPECT_EQ(callsNaming(*shell_, decoy, "list"), 1u);
    EXPECT_EQ(itemsAt(result, home_ / "decoy-wt").size(), 1u);
    // The real folder is listed by its bytes, as git's working folder: nothing is left unlisted.
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(std::ranges::find(result.errors, Copy::gitCouldNotList()), result.errors.end());
}

// What git answers, by the subcommand asked, replaced for one repository.
struct Failure {
    const char* name;
    QString subcommand;
    std::optional<ShellOutcome> answer;
    // When the listing fails no worktree is known, so no removal item can exist. When only the
    // status fails, the item stays and is locked.
    bool listingFails;
};

TEST_F(WorktreeSourceRepo, GitFailuresMarkTheScanIncomplete)
{
    const auto wt = addWorktree("wt", "wt");
    // Merged and 30 days old, this worktree would be offered if git answered, so the lock below is
    // due to the failed status.
    git(repo_, {"merge", "-q", "--ff-only", "wt"});
    const std::vector<Failure> failures = {
        {"listing exits 128", "list", ShellResult{128, {}, "fatal"}, true},
        {"listing exits 129", "list", ShellResult{129, {}, "usage"}, true},
        {"status exits 128", "status", ShellResult{128, {}, "fatal"}, false},
        {"status exits 129", "status", ShellResult{129, {}, "usage"}, false},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // The handler refers to `f`, so it is valid for this round only; the next round sets a new
        // one before it scans.
        shell_->setIntercept([&](const QString&, const QStringList& arguments) -> std::optional<ShellOutcome> {
            if (arguments.contains(f.subcommand))
                return f.answer;
            return std::nullopt;
        });
        const auto result = scan();
        EXPECT_TRUE(result.partial);
        if (f.listingFails) {
            EXPECT_EQ(result.errors, std::vector<QString>{Copy::gitCouldNotList()});
            EXPECT_EQ(find(result, wt, QStringLiteral(".remove")), nullptr);
        } else {
            EXPECT_EQ(result.errors, std::vector<QString>{Copy::gitCouldNotReportStatus()});
            const ScanItem& item = removeItem(result, wt);
            EXPECT_EQ(item.lockReason, Copy::gitCouldNotReport());
            EXPECT_GT(item.size, 0);
        }
    }
}

TEST_F(WorktreeSourceRepo, GitThatCannotRunLeavesAnIncompleteScanRatherThanASilentOne)
{
    addWorktree("wt", "wt");
    // In these cases git did not examine the repository and refuse: it ran out of time, did not
    // start, or ended with 127, the shell's code for a command not found. They give the same
    // result whichever subcommand they hit, unlike 128 and 129 above.
    const std::vector<std::pair<const char*, ShellOutcome>> failures = {
        {"time-out", std::unexpected(ShellError::timedOut("/usr/bin/git"))},
        {"launch failure", std::unexpected(ShellError::launchFailed("/usr/bin/git: gone"))},
        {"exit 127", ShellResult{127, {}, {}}},
    };
    for (const auto& subcommand : {QStringLiteral("list"), QStringLiteral("status")}) {
        for (const auto& [name, answer] : failures) {
            SCOPED_TRACE(std::string(name) + " on " + subcommand.toStdString());
            shell_->setIntercept([&](const QString&, const QStringList& arguments) -> std::optional<ShellOutcome> {
                if (arguments.contains(subcommand))
                    return answer;
                return std::nullopt;
            });
            const auto result = scan();
            EXPECT_TRUE(result.partial);
            EXPECT_EQ(result.errors, std::vector<QString>{Copy::gitCouldNotReportStatus()});
            // Even a status failure empties the list here, although the listing before it
            // succeeded. With exit 128 the item stayed, locked.
            EXPECT_TRUE(result.items.empty());
        }
    }
}

TEST_F(WorktreeSourceRepo, MissingGitGivesASilentEmptyRepositoryPartButKeepsOrphans)
{
    addWorktree("wt", "wt");
    const auto other = makeRepo("home/gone-repo");
    const auto orphanFolder = home_ / "orphan";
    git(other, {"worktree", "add", "-q", "-b", "x", qtext(orphanFolder)});
    std::filesystem::remove_all(other);
    // A layout over an empty root names a git executable that is not there.
    const auto root = temp_.makeDir("root");
    const auto result = scan(31, PlatformLayout::forLinux(home_, root));
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
    // The orphan is recognised from its folder on disk, without git. The linked worktree `wt`
    // yields nothing, and a git that is not installed, unlike one that fails to run, does not make
    // the scan partial.
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].id, QStringLiteral("worktrees.") + qtext(orphanFolder) + QStringLiteral(".orphan"));
    for (const auto& call : shell_->calls())
        EXPECT_FALSE(call.contains(QStringLiteral("worktree"))) << call.join(u' ').toStdString();
}

TEST_F(WorktreeSourceRepo, SquashMergedOnGitHubIsOfferedOnlyWhenTheCheckIsOn)
{
    const auto wt = addWorktree("squashed", "squashed");
    git(repo_, {"remote", "add", "origin", "https://token@github.com/owner/name.git"});
    const QString head = git(wt, {"rev-parse", "HEAD"});
    const QString gh = qtext(temp_.path() / "gh");
    shell_->setIntercept([&](const QString& program, const QStringList& arguments) -> std::optional<ShellOutcome> {
        // Other programs fall through to the real run, so git works on the actual repository and
        // only gh is scripted.
        if (program != gh)
            return std::nullopt;
        if (arguments.first() == u"auth")
            return ShellResult{0, {}, {}};
        EXPECT_FALSE(arguments.join(u' ').contains(QStringLiteral("token")));
        // The pull request's head commit is the worktree's current HEAD, which ties request 7 to
        // exactly the work in this folder.
        return ShellResult{0, QStringLiteral("[{\"number\":7,\"headRefOid\":\"%1\"}]").arg(head), {}};
    });
    const auto scanWith = [&](bool check) {
        auto context = ScanContext::make(home_, shell_, processes_, QDateTime::currentDateTimeUtc().addDays(30), true,
                                         ScanOptions::make(30, 7, check), RegenerableRoots{home_, std::nullopt, std::nullopt},
                                         PlatformLayout::forLinux(home_));
        // The predicate accepts any path, so gh is found although no such file was written.
        ToolLocator locator{{gh.toStdString()}, [](const std::filesystem::path&) { return true; }};
        return WorktreeSource(SourceID::worktrees, true, locator).scan(context);
    };
    const auto on = scanWith(true);
    const ScanItem& offered = removeItem(on, wt);
    EXPECT_EQ(offered.safety, SafetyLevel::yellow);
    EXPECT_TRUE(offered.explanation.ifRemoved.contains(QStringLiteral("pull request #7")));
    EXPECT_EQ(removeItem(scanWith(false), wt).lockReason, Copy::commitsNotMainBranch());
}

} // namespace
