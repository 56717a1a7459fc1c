/*
 * Exercises the removal of a linked git worktree on real repositories in a temporary home, with
 * the shell wrapped so that a test can read the commands that ran or answer one in git's place.
 * The fixture builds a repository and a worktree, and hands them to a WorktreeRemoval that shares
 * its shell, process inspector and quarantine store with the assertions. A test first shapes the
 * worktree or the fakes, then runs the removal, then looks at the outcome, the disk, the store
 * entries and the lease. The last test needs no repository and feeds hand-made statuses to
 * requireRemovableStatus.
 */
#include "GitRepos.h"
#include "FakeProcessInspector.h"
#include "ForkedChild.h"

#include "actions/QuarantineStore.h"
#include "actions/StoreOperationLease.h"
#include "actions/WorktreeRemoval.h"
#include "sources/GitRunner.h"
#include "sources/WorktreeItems.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <fstream>

using namespace sorvaline;

namespace {

// Uses lstat, so a link counts as present even when its target is gone. Any failure of the call
// reads as nothing being there.
bool somethingAt(const std::filesystem::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string, so comparing with non-empty text also proves
// that the file still exists.
std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes the path as UTF-8, so bytes that are not UTF-8 are lost here. Tests with such names must
// pass the path itself.
QString qtext(const std::filesystem::path& p)
{
    return QString::fromStdString(p.native());
}

class WorktreeRemovalRepo : public test::GitRepos {
protected:
    void SetUp() override
    {
        // The base goes first: home_ and runner_, used below, are inherited from it.
        GitRepos::SetUp();
        const auto manifest = home_ / "Library/Application Support/Sorvaline/quarantine-manifest.json";
        // The store runs on a clock fixed at 7 March 2025, 10:00 UTC, while removal() hands out
        // the real time. Do not compare dates between the two.
        auto store = QuarantineStore::open(manifest, QuarantineStore::makeQuarantineRoot(home_), home_,
                                           [] { return QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC); });
        // A fatal failure in SetUp keeps the test body from running, so the tests can use store_
        // without checking it.
        ASSERT_TRUE(store) << store.error().description().toStdString();
        store_ = *store;
        // Wraps the inherited runner, and removal() gets this wrapper. Commands the fixture issues
        // through git() do not show up in its call list, which is why a test can expect that list
        // to be empty right after makeWorktree.
        shell_ = std::make_shared<test::InterceptingShell>(runner_);
        processes_ = std::make_shared<test::FakeProcessInspector>();
    }

    // A linked worktree on its own branch with a commit of its own; `merged` brings it onto main.
    void makeWorktree(bool merged, const QString& name = QStringLiteral("wt"), const QString& branch = QStringLiteral("feature"))
    {
        // The repository is made on the first call only; later calls add further worktrees to it.
        // The ignore rules decide what the tests can place in a worktree without making it dirty:
        // node_modules/ and .env are ignored, other new files are untracked.
        if (repo_.empty()) {
            repo_ = makeRepo("home/repo");
            commitFile(repo_, ".gitignore", "node_modules/\n.env\n");
        }
        wt_ = home_ / name.toStdString();
        // The branch starts at the main checkout's current commit. When an earlier worktree was
        // merged, the next one starts from the advanced main, so the fast-forward below works for
        // each in turn.
        git(repo_, {"worktree", "add", "-q", "-b", branch, qtext(wt_)});
        // The file is named after the worktree, work-wt.txt by default, so two worktrees do not
        // add the same file. A name with a slash, such as trees0/wt, puts it in a subfolder.
        commitFile(wt_, "work-" + name.toStdString() + ".txt", "work\n");
        if (merged)
            git(repo_, {"merge", "-q", "--ff-only", branch});
    }

    WorktreeRemoval removal(bool githubMergeCheck = true, std::optional<std::filesystem::path> gh = std::nullopt)
    {
        ToolLocator locator;
        if (gh) {
            // The given path becomes the sole candidate and is declared executable, so no real
            // file has to exist there. Without a path the locator keeps its defaults.
            locator.candidates = {*gh};
            locator.isExecutable = [](const std::filesystem::path&) { return true; };
        }
        // The options callback copies githubMergeCheck because it can run after this function has
        // returned, when a reference to the parameter would dangle.
        return WorktreeRemoval(shell_, processes_, store_, home_, [] { return QDateTime::currentDateTimeUtc(); },
                               [=] { return ScanOptions::make(30, 7, githubMergeCheck); }, locator);
    }

    // The id is built from wt_ at the time of the call, so it follows the latest makeWorktree.
    ScanItem item() const
    {
        ScanItem item;
        item.id = QStringLiteral("worktrees.") + qtext(wt_) + QStringLiteral(".remove");
        item.source = SourceID::worktrees;
        item.explanation.what = QStringLiteral("A git worktree");
        return item;
    }

    // Takes repo_ and wt_ as they stand, so makeWorktree has to run first.
    std::expected<WorktreeRemovalOutcome, WorktreeRemovalError> remove(const WorktreeRemoval& removal)
    {
        return removal.remove(item(), qtext(repo_), qtext(wt_));
    }

    // The lease of a finished removal is free: a fresh operation gets it at once.
    void expectLeaseFree()
    {
        // Released again at once, so that tests which loop over several removals can check after
        // each one and still start the next.
        auto lease = store_->beginOperation();
        ASSERT_TRUE(lease);
        (*lease)->release();
    }

    // For refusals made by the removal itself, which arrive as an ActionError of kind locked. The
    // error type is a variant that can also hold a ShellError, hence the get_if. The fatal checks
    // leave this helper only, and the calling test goes on.
    static void expectRefused(const std::expected<WorktreeRemovalOutcome, WorktreeRemovalError>& outcome,
                              const QString& reason)
    {
        ASSERT_FALSE(outcome);
        const auto* error = std::get_if<ActionError>(&outcome.error());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind, ActionError::Kind::locked);
        EXPECT_EQ(error->reason, reason);
    }

    // The same store that removal() works with, so entries seen here are the ones the removal
    // wrote.
    std::shared_ptr<QuarantineStore> store_;
    std::shared_ptr<test::InterceptingShell> shell_;
    std::shared_ptr<test::FakeProcessInspector> processes_;
    // repo_ stays empty until the first makeWorktree. wt_ is the worktree made last, so a test
    // with two must copy the first path before making the second.
    std::filesystem::path repo_, wt_;
};

TEST_F(WorktreeRemovalRepo, MergedWorktreeIsRemovedWithItsEnvFileKeptInQuarantine)
{
    makeWorktree(true);
    // Both files are ignored by git but are treated differently: build output goes away with the
    // worktree, while the .env file has to survive in quarantine.
    writeText(wt_ / "node_modules/pkg/index.js", "x\n");
    writeText(wt_ / ".env", "SECRET=1\n");

    const auto outcome = remove(removal());
    // On failure the index tells which alternative of the error variant came back.
    ASSERT_TRUE(outcome) << outcome.error().index();
    EXPECT_EQ(outcome->result.status, 0);
    EXPECT_FALSE(somethingAt(wt_));
    ASSERT_TRUE(outcome->kept.has_value());
    EXPECT_EQ(outcome->kept->itemID, item().id + QStringLiteral(".kept"));
    EXPECT_EQ(outcome->kept->title, Copy::filesKeptFromWorktreeTitle(QStringLiteral("wt")));
    // Exactly one move shows that node_modules was not carried into quarantine along with .env.
    ASSERT_EQ(outcome->kept->moves.size(), 1u);
    EXPECT_EQ(outcome->kept->moves[0].original, wt_ / ".env");
    const auto entries = store_->entries();
    ASSERT_EQ(entries.size(), 1u);
    // The entry reported in the outcome must be the one the store holds, or the user could not
    // restore it from there.
    EXPECT_EQ(entries[0].id, outcome->kept->id);
    // The branch and its commits stay.
    EXPECT_FALSE(git(repo_, {"rev-parse", "--verify", "feature"}).isEmpty());
    // git ran without a force option.
    bool ranRemove = false;
    // The list comparison matches whole arguments, so only a call with the exact word remove
    // counts. ranRemove keeps the loop from passing when no such call was made at all.
    for (const auto& call : shell_->calls())
        if (call.contains(QStringLiteral("remove"))) {
            ranRemove = true;
            EXPECT_FALSE(call.contains(QStringLiteral("--force")) || call.contains(QStringLiteral("-f")));
        }
    EXPECT_TRUE(ranRemove);
    expectLeaseFree();
}

TEST_F(WorktreeRemovalRepo, OnlyBuildOutputIgnoredKeepsNothing)
{
    makeWorktree(true);
    writeText(wt_ / "node_modules/pkg/index.js", "x\n");
    const auto outcome = remove(removal());
    ASSERT_TRUE(outcome);
    // With nothing worth keeping, no empty quarantine entry may be created.
    EXPECT_FALSE(outcome->kept.has_value());
    EXPECT_TRUE(store_->entries().empty());
    EXPECT_FALSE(somethingAt(wt_));
}

TEST_F(WorktreeRemovalRepo, UnsavedWorkRefusesWithTheChangedText)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"modified tracked file", [this] { writeText(wt_ / "README", "changed\n"); }},
        {"untracked file", [this] { writeText(wt_ / "new.txt", "new\n"); }},
        {"skip-worktree edit", [this] {
             // The flag makes git status pass over later edits to README, so a clean status alone
             // does not prove that the file is unchanged.
             git(wt_, {"update-index", "--skip-worktree", "README"});
             writeText(wt_ / "README", "hidden change\n");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // A refused worktree stays on disk, so each case gets its own folder and branch: wt1 with
        // feature1, wt2 with feature2, and so on. Each is merged, which leaves the edit as the
        // reason to refuse.
        makeWorktree(true, QStringLiteral("wt%1").arg(n), QStringLiteral("feature%1").arg(n));
        c.change();
        expectRefused(remove(removal()), Copy::itemChangedSinceScan());
        EXPECT_TRUE(somethingAt(wt_ / "README"));
        expectLeaseFree();
    }
}

TEST_F(WorktreeRemovalRepo, UnmergedBranchIsRefusedWhenGitHubMayNotBeAsked)
{
    makeWorktree(false);
    // The false turns the GitHub check off. The branch has one commit that main lacks, and with no
    // one to ask about a squash merge the removal must refuse.
    expectRefused(remove(removal(false)), Copy::itemChangedSinceScan());
    EXPECT_TRUE(somethingAt(wt_));
    // The first element of a recorded call is the program, so this shows that no gh was started.
    for (const auto& call : shell_->calls())
        EXPECT_FALSE(call.first().endsWith(QStringLiteral("gh")));
}

TEST_F(WorktreeRemovalRepo, BranchSquashMergedOnGitHubIsRemoved)
{
    makeWorktree(false);
    git(repo_, {"remote", "add", "origin", "https://github.com/owner/name.git"});
    // The fake answer below carries the worktree's real head commit, so the pull request describes
    // exactly what is checked out.
    const QString head = git(wt_, {"rev-parse", "HEAD"});
    const std::filesystem::path gh = "/opt/fake/gh";
    // Stands in for gh alone. Returning nullopt lets every other program run for real; the auth
    // question succeeds, a query naming both owner/name and feature gets pull request 42, and
    // anything else asked of gh fails with status 1.
    shell_->setIntercept([&](const QString& program, const QStringList& arguments) -> std::optional<ShellOutcome> {
        if (program != qtext(gh))
            return std::nullopt;
        if (arguments.first() == u"auth")
            return ShellResult{0, {}, {}};
        if (arguments.contains(QStringLiteral("owner/name")) && arguments.contains(QStringLiteral("feature")))
            return ShellResult{0, QStringLiteral("[{\"number\":42,\"headRefOid\":\"%1\"}]").arg(head), {}};
        return ShellResult{1, {}, {}};
    });
    // The this-> is needed because the new variable already hides the member function of the same
    // name inside its own initializer.
    const auto removal = this->removal(true, gh);
    const auto status = removal.inspectStatus(wt_, repo_);
    ASSERT_TRUE(status);
    // The number comes from the JSON above. Checking it before the removal shows that the branch
    // passes as squash-merged and not for another reason.
    EXPECT_EQ(status->integration, Integration::squashMerged(42));
    const auto outcome = remove(removal);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(somethingAt(wt_));
}

TEST_F(WorktreeRemovalRepo, RepositorySettingsThatRunCommandsStopBeforeAnyOtherGitCommand)
{
    makeWorktree(true);
    // Lies outside the worktree, so its appearance can only come from the filter command and does
    // not change the worktree's status.
    const auto marker = temp_.path() / "filter-ran";
    writeText(wt_ / "data.bin", "payload\n");
    // A clean filter is a shell command that git runs when it has to compare a matching file's
    // content. Here it would leave the marker behind.
    git(repo_, {"config", "filter.mark.clean", QStringLiteral("touch ") + qtext(marker) + QStringLiteral("; cat")});
    writeText(wt_ / ".gitattributes", "*.bin filter=mark\n");
    // Counted beforehand so that the difference covers this removal alone. It must be one call,
    // the one that reads the configuration, since a later git command could already start the
    // filter.
    const std::size_t before = shell_->calls().size();
    expectRefused(remove(removal()), Copy::repositorySettingsRunCommands());
    const auto calls = shell_->calls();
    ASSERT_EQ(calls.size() - before, 1u);
    EXPECT_TRUE(calls.back().contains(QStringLiteral("config")));
    EXPECT_FALSE(somethingAt(marker));
    EXPECT_TRUE(somethingAt(wt_));
    expectLeaseFree();
}

TEST_F(WorktreeRemovalRepo, SubmodulesRefuseWithTheChangedText)
{
    makeWorktree(true);
    writeText(wt_ / ".gitmodules", "[submodule \"x\"]\n\tpath = x\n\turl = ./x\n");
    expectRefused(remove(removal()), Copy::itemChangedSinceScan());
    EXPECT_TRUE(somethingAt(wt_));
}

TEST_F(WorktreeRemovalRepo, CodingToolWorkingInsideRefuses)
{
    makeWorktree(true);
    processes_->setProcessTable({{7, QStringLiteral("/usr/local/bin/claude")}});
    // The working folder lies below the worktree and not at its top, so the check has to cover
    // everything inside it.
    processes_->setWorkingDirectory(7, ProcessQuery<std::optional<std::filesystem::path>>::known(wt_ / "src"));
    expectRefused(remove(removal()), Copy::runningClaudeCodeCodex());
    EXPECT_TRUE(somethingAt(wt_));

    // Not being able to list processes must refuse too, with a text that says the check failed
    // rather than that a tool is running.
    processes_->setProcessTableUnknown();
    expectRefused(remove(removal()), Copy::couldNotCheckWhetherRunningCoding());
    expectLeaseFree();
}

TEST_F(WorktreeRemovalRepo, GitFailureRestoresTheKeptFiles)
{
    makeWorktree(true);
    writeText(wt_ / ".env", "SECRET=1\n");
    // Answers the removal command without running git, so the worktree is whole and the sole
    // change to undo is the move of .env into quarantine.
    shell_->setIntercept([](const QString&, const QStringList& arguments) -> std::optional<ShellOutcome> {
        if (arguments.contains(QStringLiteral("remove")))
            return ShellResult{128, {}, QStringLiteral("fatal: cannot remove")};
        return std::nullopt;
    });
    const auto outcome = remove(removal());
    ASSERT_FALSE(outcome);
    const auto* error = std::get_if<ActionError>(&outcome.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, ActionError::Kind::commandFailed);
    EXPECT_EQ(error->status, 128);
    EXPECT_EQ(error->standardError, QStringLiteral("fatal: cannot remove"));
    // One ignored .env and nothing else: the file is back in place, and no tracked file was lost
    // or changed.
    EXPECT_EQ(git(wt_, {"status", "--porcelain", "--ignored"}), QStringLiteral("!! .env"));
    // After the restore the quarantine entry must be gone as well, or it would point at files that
    // are no longer there.
    EXPECT_TRUE(store_->entries().empty());
    expectLeaseFree();
}

TEST_F(WorktreeRemovalRepo, GitThatCannotStartPassesTheRunnerErrorThroughAfterTheRestore)
{
    makeWorktree(true);
    writeText(wt_ / ".env", "SECRET=1\n");
    shell_->setIntercept([](const QString& program, const QStringList& arguments) -> std::optional<ShellOutcome> {
        if (arguments.contains(QStringLiteral("remove")))
            return std::unexpected(ShellError::launchFailed(program + QStringLiteral(": gone")));
        return std::nullopt;
    });
    const auto outcome = remove(removal());
    ASSERT_FALSE(outcome);
    // Here git gave no exit status, so the error arrives as the runner's ShellError and not as an
    // ActionError with kind commandFailed.
    EXPECT_TRUE(std::holds_alternative<ShellError>(outcome.error()));
    EXPECT_TRUE(somethingAt(wt_ / ".env"));
    EXPECT_TRUE(store_->entries().empty());
    expectLeaseFree();
}

// The worktree folder, or the folder holding it, replaced by a link to another clean, merged worktree:
// after the scan, or while git checks it. Nothing of either worktree is moved or removed.
TEST_F(WorktreeRemovalRepo, AFolderSwappedForALinkToAnotherWorktreeIsRefused)
{
    const struct {
        bool parent; // the folder holding the worktree is swapped, else the worktree folder itself
        bool whileChecking; // else before the removal starts
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string trees = "trees" + std::to_string(n), others = "others" + std::to_string(n);
        ++n;
        SCOPED_TRACE(trees + (c.parent ? " parent" : " worktree") + (c.whileChecking ? " while checking" : " before"));
        makeWorktree(true, QString::fromStdString(others + "/wt"), QString::fromStdString(others));
        // Copied because the next makeWorktree overwrites wt_.
        const auto other = wt_;
        writeText(other / ".env", "OTHER=1\n");
        makeWorktree(true, QString::fromStdString(trees + "/wt"), QString::fromStdString(trees));
        writeText(wt_ / ".env", "MINE=1\n");
        // Both trees have a wt folder inside, so swapping the parent still leaves a working path.
        // In the second case home/trees1 becomes a link to home/others1, and home/trees1/wt then
        // leads to the other worktree.
        const auto swapped = c.parent ? home_ / trees : wt_;
        const auto lookAlike = c.parent ? home_ / others : other;
        const auto away = home_ / "away";
        const auto swap = [&] {
            std::filesystem::rename(swapped, away);
            std::filesystem::create_directory_symlink(lookAlike, swapped);
        };
        // Drops the intercept of the previous round, which refers to local variables that no
        // longer exist.
        shell_->setIntercept({});
        if (c.whileChecking) {
            // Swaps once, at the first status command, and then returns nullopt. The real git
            // therefore already looks through the link when it answers, and sees a clean, merged
            // worktree.
            shell_->setIntercept([&, done = false](const QString&, const QStringList& arguments) mutable
                                 -> std::optional<ShellOutcome> {
                if (!done && arguments.contains(QStringLiteral("status"))) {
                    done = true;
                    swap();
                }
                return std::nullopt;
            });
        } else {
            swap();
        }
        expectRefused(remove(removal()), Copy::itemChangedSinceScan());
        EXPECT_EQ(fileText(other / ".env"), "OTHER=1\n");
        EXPECT_TRUE(somethingAt(other / ".git"));
        // Where the real worktree now lies: inside the moved parent, or the moved folder itself.
        const auto mine = c.parent ? away / "wt" : away;
        EXPECT_EQ(fileText(mine / ".env"), "MINE=1\n");
        EXPECT_TRUE(somethingAt(mine / ".git"));
        EXPECT_TRUE(store_->entries().empty());
        expectLeaseFree();
        // Removes the link and not the worktree behind it. Moving the folder back then frees the
        // name away for the next case.
        std::filesystem::remove(swapped);
        std::filesystem::rename(away, swapped);
    }
}

TEST_F(WorktreeRemovalRepo, RelativePathsAreRefusedBeforeAnythingRuns)
{
    makeWorktree(true);
    // As a relative path this would reach git as an option, so it has to be refused before a
    // command line is built. The empty call list shows that nothing ran.
    const auto outcome = removal().remove(item(), qtext(repo_), QStringLiteral("--force"));
    expectRefused(outcome, Copy::itemChangedSinceScan());
    EXPECT_TRUE(shell_->calls().empty());
}

// A folder mounted below an ignored folder of the worktree (here the user's datasets, bound below
// node_modules): the scan locks the worktree with the reason, and the removal refuses again before git is
// asked, so nothing on the other disk is touched.
TEST_F(WorktreeRemovalRepo, AMountInsideTheWorktreeIsRefusedAtScanAndBeforeGitRuns)
{
    makeWorktree(true);
    const auto datasets = temp_.makeDir("datasets");
    for (int i = 0; i < 5; ++i)
        writeText(datasets / ("part" + std::to_string(i)), std::string(30'004, 'd'));
    const auto mountPoint = wt_ / "node_modules/shared";
    std::filesystem::create_directories(mountPoint);
    // A failed assertion in the child process would not reach this one, so the body returns a text
    // instead: empty when all is well, otherwise what went wrong.
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount(datasets.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("bind mount failed: ") + std::strerror(errno);
            const auto status = removal().inspectStatus(wt_, repo_);
            if (!status)
                return "the status could not be read";
            const auto scanned = worktreeItems(LinkedWorktree{wt_, repo_, QStringLiteral("feature"), false}, *status,
                                               std::nullopt, QDateTime::currentDateTimeUtc().addDays(30), 0);
            if (scanned.items.empty() || scanned.items[0].lockReason != Copy::folderHoldsAnotherDisk())
                return "the scan offered the worktree: "
                       + scanned.items.at(0).lockReason.value_or(QStringLiteral("no lock")).toStdString();
            const auto outcome = remove(removal());
            // Null both when the removal succeeded and when the error is of another type; either
            // way the test must report a failure.
            const auto* error = outcome ? nullptr : std::get_if<ActionError>(&outcome.error());
            if (!error || error->reason != Copy::folderHoldsAnotherDisk())
                return "the removal was not refused for the mount";
            for (const auto& call : shell_->calls())
                if (call.contains(QStringLiteral("remove")))
                    return "git was asked to remove the worktree";
            // Read through the mount point, so a deletion that crossed into the mounted folder
            // would show up here.
            for (int i = 0; i < 5; ++i)
                if (fileText(mountPoint / ("part" + std::to_string(i))) != std::string(30'004, 'd'))
                    return "a file on the mounted disk was lost";
            if (!somethingAt(wt_ / ".git") || !somethingAt(wt_ / "work-wt.txt"))
                return "the worktree was touched";
            return {};
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
    // Asked after the child has ended: the repository must still have the worktree registered.
    EXPECT_TRUE(git(repo_, {"worktree", "list", "--porcelain"}).contains(qtext(wt_)));
}

// git failing after it deleted part of the worktree: the outcome says part was removed, never that
// the command merely failed with nothing gone.
TEST_F(WorktreeRemovalRepo, GitFailingHalfwayIsReportedAsPartlyRemoved)
{
    makeWorktree(true);
    // Gives the deleted part a known minimum size for the byte check at the end.
    writeText(wt_ / "node_modules/pkg/index.js", std::string(20'000, 'x'));
    shell_->setIntercept([this](const QString&, const QStringList& arguments) -> std::optional<ShellOutcome> {
        if (!arguments.contains(QStringLiteral("remove")))
            return std::nullopt;
        // As git does on a failure half-way: the tracked files and the link to the repository went first.
        std::filesystem::remove(wt_ / "work-wt.txt");
        std::filesystem::remove(wt_ / ".git");
        std::filesystem::remove_all(wt_ / "node_modules");
        return ShellResult{255, {}, QStringLiteral("error: failed to delete")};
    });
    const auto outcome = remove(removal());
    ASSERT_FALSE(outcome);
    const auto* error = std::get_if<ActionError>(&outcome.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, ActionError::Kind::partiallyRemoved);
    // A lower bound, because the other deleted files and the rounding to disk blocks may add to
    // the 20,000 bytes.
    EXPECT_GE(error->bytes, 20'000);
    expectLeaseFree();
}

// Two worktrees whose folder names differ only in a byte that is not UTF-8: each has its own id, and the
// removal of one reaches git as that folder's bytes and leaves the other.
TEST_F(WorktreeRemovalRepo, AWorktreeWhoseNameIsNotUtf8IsRemovedAloneByItsBytes)
{
    // A lone E8 or E9 byte is not valid UTF-8. Decoded to a QString both names turn into the same
    // text, so anything keyed on that text would mix up the two folders.
    const std::filesystem::path names[] = {home_ / "caf\xE8", home_ / "caf\xE9"};
    int n = 0;
    for (const auto& name : names) {
        // Made under a plain name first, because makeWorktree takes its name as a QString and
        // could not carry the byte.
        const QString plain = QStringLiteral("plain%1").arg(++n);
        makeWorktree(true, plain, plain);
        std::filesystem::rename(wt_, name);
        // git learns the new place from inside the moved folder, whose path reaches it as bytes.
        const auto repaired = runner_.runWithEnvironmentIn(QStringLiteral("/usr/bin/git"), {QStringLiteral("worktree"), QStringLiteral("repair")},
                                                           gitEnvironment(), name);
        ASSERT_TRUE(repaired && repaired->status == 0);
    }
    EXPECT_NE(worktreeItemID(names[0], QStringLiteral(".remove")), worktreeItemID(names[1], QStringLiteral(".remove")));

    wt_ = names[0];
    ScanItem first = item();
    // Replaces the id from item(), which goes through qtext and would be equal for both folders.
    first.id = worktreeItemID(names[0], QStringLiteral(".remove"));
    first.urls = {names[0]};
    // The worktree is passed as a path and not as text, so its bytes stay intact down to the git
    // command.
    const auto outcome = removal().remove(first, qtext(repo_), names[0]);
    ASSERT_TRUE(outcome) << outcome.error().index();
    EXPECT_FALSE(somethingAt(names[0]));
    EXPECT_TRUE(somethingAt(names[1] / ".git"));
    EXPECT_TRUE(somethingAt(names[1] / "work-plain2.txt"));
}

TEST(WorktreeRemovalStatus, OnlyIntegratedAndCleanStatusesPass)
{
    WorktreeStatus clean;
    clean.integration = Integration::merged(QStringLiteral("main"));
    struct Case {
        const char* name;
        std::function<void(WorktreeStatus&)> change;
        bool passes;
    };
    // Each case changes a copy of a clean, merged status, so a refusal comes from that change
    // alone. The last case shows that a detached head nothing else reaches does not block by
    // itself while the integration is still merged.
    const std::vector<Case> cases = {
        {"merged", [](WorktreeStatus&) {}, true},
        {"pushed", [](WorktreeStatus& s) { s.integration = Integration::pushed(QStringLiteral("origin/x")); }, true},
        {"squash-merged", [](WorktreeStatus& s) { s.integration = Integration::squashMerged(3); }, true},
        {"not integrated", [](WorktreeStatus& s) { s.integration = Integration::notIntegrated(); }, false},
        {"unknown", [](WorktreeStatus& s) { s.integration = Integration::unknown(); }, false},
        {"modified", [](WorktreeStatus& s) { s.modifiedTracked = 1; }, false},
        {"untracked", [](WorktreeStatus& s) { s.untrackedNotIgnored = 1; }, false},
        {"hidden edit", [](WorktreeStatus& s) { s.hasHiddenEdits = true; }, false},
        {"unreadable entry", [](WorktreeStatus& s) { s.unreadableEntries = 1; }, false},
        {"detached, unreachable head", [](WorktreeStatus& s) { s.branch.reset(); s.isHeadReachable = false; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorktreeStatus status = clean;
        c.change(status);
        const auto result = requireRemovableStatus(status);
        EXPECT_EQ(result.has_value(), c.passes);
        if (!result) {
            EXPECT_EQ(result.error().reason, Copy::itemChangedSinceScan());
        }
    }
}

} // namespace
