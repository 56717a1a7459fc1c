/*
 * Checks how WorktreeSource calls git and reads the listings it gets back, with a scripted shell
 * in place of real processes. Empty .git folders are enough to be taken for repositories, and a
 * file under a substitute root decides whether git counts as installed. The fixture's scan creates
 * a new shell each time, so the recorded calls belong to the last scan alone. The later tests
 * stand apart from the fixture: one lists many repositories in turn, on a pool and with a stop
 * request, the other filters a hand-made listing without scanning.
 */
#include "ConcurrencyGate.h"
#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "TempDir.h"

#include "files/WalkPool.h"
#include "sources/GitRunner.h"
#include "sources/WorktreeSource.h"
#include "texts/CopyAgentSources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorvaline;

namespace {

// Two repositories on disk whose worktree listings come from a scripted shell; the listing of the
// first is the case under test, the second lists only its main worktree.
class WorktreeSourceShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        a_ = temp_.makeDir("home/a");
        temp_.makeDir("home/a/.git");
        b_ = temp_.makeDir("home/b");
        temp_.makeDir("home/b/.git");
        root_ = temp_.makeDir("root");
    }

    void installGit()
    {
        // The file is there to be found, not run, since commands go to the fake shell. Call this
        // before scan: without it the source finds no git and makes no call.
        const auto git = temp_.writeFile("root/usr/bin/git", "#!/bin/sh\n");
        ::chmod(git.c_str(), 0755);
    }

    ScanResult scan(const ShellOutcome& listingOfA)
    {
        shell_ = std::make_shared<test::FakeShell>();
        const QString b = QString::fromStdString(b_.native());
        // Captured by value, so the handler keeps its own copy of the answer and of the second
        // repository's path.
        shell_->setHandler([=](const test::ShellCall& call) -> std::optional<ShellOutcome> {
            if (!call.arguments.contains(QStringLiteral("list")))
                return std::nullopt;
            // This has the form of git's porcelain listing with -z: each attribute ends in a NUL,
            // and one more NUL closes the record.
            if (call.arguments.contains(b))
                return test::FakeShell::result(QStringLiteral("worktree ") + b + QChar(u'\0') + QStringLiteral("HEAD ")
                                               + QString(40, u'a') + QChar(u'\0') + QStringLiteral("branch refs/heads/main")
                                               + QChar(u'\0') + QChar(u'\0'));
            return listingOfA;
        });
        const auto home = temp_.path() / "home";
        auto context = ScanContext::make(home, shell_, std::make_shared<test::FakeProcessInspector>(), QDateTime::currentDateTimeUtc(),
                                         true, ScanOptions::standard(), RegenerableRoots{home, std::nullopt, std::nullopt},
                                         PlatformLayout::forLinux(home, root_));
        return WorktreeSource(SourceID::worktrees, true, ToolLocator{{}, {}}).scan(context);
    }

    test::TempDir temp_;
    std::filesystem::path a_, b_, root_;
    std::shared_ptr<test::FakeShell> shell_;
};

TEST_F(WorktreeSourceShell, ListingFailures)
{
    installGit();
    struct Case {
        const char* name;
        ShellOutcome listing;
        std::vector<QString> errors;
    };
    // Exits 128 and 129 mean that git ran and refused, which has an error of its own. The second
    // repository answers normally in each case, so the error and the partial mark come from the
    // first alone.
    const std::vector<Case> cases = {
        {"exit 128", test::FakeShell::result({}, QStringLiteral("fatal: not a git repository"), 128), {Copy::gitCouldNotList()}},
        {"exit 129", test::FakeShell::result({}, QStringLiteral("usage"), 129), {Copy::gitCouldNotList()}},
        // git is installed but could not run: the scan is incomplete, never silently complete.
        {"exit 127", test::FakeShell::result({}, {}, 127), {Copy::gitCouldNotReportStatus()}},
        {"time-out", std::unexpected(ShellError::timedOut(QStringLiteral("/usr/bin/git"))), {Copy::gitCouldNotReportStatus()}},
        {"launch failure", std::unexpected(ShellError::launchFailed(QStringLiteral("/usr/bin/git: x"))),
         {Copy::gitCouldNotReportStatus()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = scan(c.listing);
        EXPECT_TRUE(result.items.empty());
        EXPECT_TRUE(result.partial);
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST_F(WorktreeSourceShell, EveryGitCallIsSafeAndIgnoresAnInheritedRepository)
{
    installGit();
    ::setenv("GIT_DIR", (b_ / ".git").c_str(), 1);
    // An empty answer with a successful exit means no worktrees, not a failure, so the result
    // equals a default one.
    const auto result = scan(test::FakeShell::result({}));
    ::unsetenv("GIT_DIR");
    EXPECT_EQ(result, ScanResult{});
    const auto calls = shell_->calls();
    // One listing for each repository. Neither names a linked worktree, so git is asked nothing
    // further.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        // The substitute root serves the lookup only; the command itself names the plain path.
        EXPECT_EQ(call.program, QStringLiteral("/usr/bin/git"));
        ASSERT_TRUE(call.environment.has_value());
        // The call holds changes to an inherited environment, so they are applied here to a
        // made-up block that ends in nullptr like the real one. Of the three entries both GIT_
        // ones are dropped and PATH stays; the added GIT_TERMINAL_PROMPT=0 keeps git from waiting
        // for a password.
        char gitDir[] = "GIT_DIR=/elsewhere/.git", config[] = "GIT_CONFIG_GLOBAL=/elsewhere/config", path[] = "PATH=/bin";
        char* inherited[] = {gitDir, config, path, nullptr};
        EXPECT_EQ(call.environment->applied(inherited),
                  (std::vector<std::string>{"PATH=/bin", "GIT_TERMINAL_PROMPT=0"}));
        EXPECT_FALSE(call.arguments.join(u' ').contains(QStringLiteral("safe.directory")));
        // The shared prefix takes the first seven places. A change to its length would move the
        // repository folder away from index 8, which is read below.
        EXPECT_EQ(call.arguments.mid(0, 7), safeGitPrefix());
    }
    // In path order.
    EXPECT_EQ(calls[0].arguments[8], QString::fromStdString(a_.native()));
}

TEST_F(WorktreeSourceShell, MissingGitIsASilentEmptyResult)
{
    // Exit 128 would leave an error in the result if git were asked, so an empty result shows that
    // the answer was never used.
    const auto result = scan(test::FakeShell::result({}, {}, 128));
    EXPECT_EQ(result, ScanResult{});
    EXPECT_TRUE(shell_->calls().empty());
}

// A home of many repositories: their listings run side by side on the scan's threads, never more git
// processes at once than the bound, and the result is the one listing them one after another gives.
TEST(WorktreeSourceManyRepositories, ListedSideBySideWithBoundedGitAndTheSameResult)
{
    const std::size_t bound = std::size_t(GitSlots::atOnce());
    // A bound of 4 gives 16 repositories, far more than may be listed at once. Even a bound of 1
    // gives 7, so index 5 used below exists.
    const std::size_t count = 3 * bound + 4;
    test::TempDir temp;
    const auto home = temp.makeDir("home");
    const auto root = temp.makeDir("root");
    const auto git = temp.writeFile("root/usr/bin/git", "#!/bin/sh\n");
    ::chmod(git.c_str(), 0755);
    std::vector<QString> repositories;
    for (std::size_t i = 0; i < count; ++i)
        repositories.push_back(QString::fromStdString(temp.makeDir("home/r" + std::to_string(i) + "/.git").parent_path().native()));
    // One repository git cannot list, one with a stale record of a worktree on another branch.
    const QString unlisted = repositories[1], stale = repositories[2];
    const QString nul(QChar(u'\0'));

    // `failing`: the repository whose listing times out (none: every listing answers).
    const auto scan = [&](WalkPool* pool, const std::shared_ptr<test::ConcurrencyGate>& gate, std::stop_source stopOnFirst,
                          const QString& failing) {
        auto shell = std::make_shared<test::FakeShell>();
        shell->setHandler([=](const test::ShellCall& call) mutable -> std::optional<ShellOutcome> {
            if (!call.arguments.contains(QStringLiteral("list")))
                return std::nullopt;
            gate->pass();
            // Copies of a stop source share one state, so this request reaches the token given to
            // the context. A source made with nostopstate ignores it, and that scan runs to its
            // end.
            stopOnFirst.request_stop();
            const QString repository = call.arguments.value(call.arguments.indexOf(QStringLiteral("-C")) + 1);
            if (repository == failing)
                return std::unexpected(ShellError::timedOut(QStringLiteral("/usr/bin/git")));
            if (repository == unlisted)
                return test::FakeShell::result({}, QStringLiteral("fatal: not a git repository"), 128);
            QString listing = QStringLiteral("worktree ") + repository + nul + QStringLiteral("HEAD ") + QString(40, u'a') + nul
                              + QStringLiteral("branch refs/heads/main") + nul + nul;
            // The second record has git's prunable note and names a folder that does not exist. It
            // is what the single prune item below comes from.
            if (repository == stale)
                listing += QStringLiteral("worktree ") + repository + QStringLiteral("-gone") + nul + QStringLiteral("HEAD ")
                           + QString(40, u'b') + nul + QStringLiteral("branch refs/heads/old") + nul
                           + QStringLiteral("prunable gitdir file points to non-existent location") + nul + nul;
            return test::FakeShell::result(listing);
        });
        auto context = ScanContext::make(home, shell, std::make_shared<test::FakeProcessInspector>(), QDateTime::currentDateTimeUtc(),
                                         true, ScanOptions::standard(), RegenerableRoots{home, std::nullopt, std::nullopt},
                                         PlatformLayout::forLinux(home, root));
        context.pool = pool;
        context.stopToken = stopOnFirst.get_token();
        const ScanResult result = WorktreeSource(SourceID::worktrees, true, ToolLocator{{}, {}}).scan(context);
        const auto calls = shell->calls();
        return std::pair(result, std::size_t(std::count_if(calls.begin(), calls.end(), [](const test::ShellCall& c) {
                             return c.arguments.contains(QStringLiteral("list"));
                         })));
    };
    const auto open = [&] { return std::make_shared<test::ConcurrencyGate>(bound, true); };

    const auto [expected, serialCalls] = scan(nullptr, open(), std::stop_source(std::nostopstate), {});
    EXPECT_EQ(serialCalls, count);
    ASSERT_EQ(expected.items.size(), 1u);
    EXPECT_EQ(expected.items[0].id, QStringLiteral("worktrees.") + stale + QStringLiteral(".prune"));
    // One refused listing makes the result partial but does not cost the other repository its
    // prune item. A time-out, tested further down, empties the list.
    EXPECT_TRUE(expected.partial);
    EXPECT_EQ(expected.errors, std::vector<QString>{Copy::gitCouldNotList()});

    // Both limits lie above the git bound, so the pool's size cannot be what keeps the listings
    // within it.
    WalkPool pool(WalkPool::Limits{bound + 3, bound + 3});
    const auto gate = std::make_shared<test::ConcurrencyGate>(bound);
    EXPECT_EQ(scan(&pool, gate, std::stop_source(std::nostopstate), {}).first, expected);
    // A serial run would also stay within the upper bound, so this shows that listings really
    // overlapped.
    EXPECT_GE(gate->most(), 2u);
    EXPECT_LE(gate->most(), bound);

    // git that cannot run for one repository decides the whole result, side by side as one by one.
    const ScanResult unavailable = scan(nullptr, open(), std::stop_source(std::nostopstate), repositories[5]).first;
    EXPECT_EQ(unavailable, (ScanResult{{}, true, {Copy::gitCouldNotReportStatus()}}));
    EXPECT_EQ(scan(&pool, open(), std::stop_source(std::nostopstate), repositories[5]).first, unavailable);

    // A stop leaves the repositories not yet begun unlisted, and says the answer is partial.
    const auto [stopped, stoppedCalls] = scan(&pool, open(), std::stop_source(), {});
    EXPECT_TRUE(stopped.partial);
    // Listings already under way when the first one asks for the stop may still finish. The exact
    // number depends on timing, so the test only requires that some were left out.
    EXPECT_LT(stoppedCalls, count);
}

} // namespace

// git lists absolute paths: a relative one would be read against the process's own folder, so it names
// no worktree, even where such a folder happens to lie.
TEST(WorktreeSourceListing, OnlyAbsoluteListedPathsAreLinkedWorktrees)
{
    test::TempDir temp;
    const auto repo = temp.makeDir("repo");
    const auto kept = temp.makeDir("kept");
    const auto reachable = temp.makeDir("reachable");
    const auto entry = [](const std::filesystem::path& path) {
        WorktreeEntry listed;
        listed.path = path;
        return listed;
    };
    // Read against the current folder, this path leads to a folder that exists, so it has to be
    // dropped for being relative and not for being absent.
    const std::filesystem::path relative = reachable.lexically_relative(std::filesystem::current_path());
    ASSERT_TRUE(relative.is_relative());
    const std::vector<WorktreeSource::Listed> listings{
        {repo, {entry(repo), entry(relative), entry(kept), entry("reachable"), entry("")}}};
    // Five entries go in and one comes out: the first is the repository itself, and three, the
    // empty path among them, are not absolute.
    const auto linked = WorktreeSource::linkedWorktrees(listings);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].url, kept);
}
