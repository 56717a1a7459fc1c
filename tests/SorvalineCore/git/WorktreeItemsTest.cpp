/*
 * Checks how a worktree and its status become items offered for removal, and which reason locks
 * them. SetUp builds the folders by hand, without git, and fills in a clean, merged status; tests
 * then change status_ or file dates and call items(). Dates decide as well as the status, so
 * ageAll has to run after the last file is written, or the new files count as recent changes.
 * Build output in the worktree becomes a second item with a lock state of its own.
 */
#include "TempDir.h"

#include "sources/WorktreeItems.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace sorvaline;

namespace {

// A worktree folder on disk, with its ".git" file and git directory, every date set to `age` days ago.
class WorktreeItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo_ = temp_.makeDir("repo");
        temp_.makeDir("repo/.git/worktrees/wt/logs");
        temp_.writeFile("repo/.git/worktrees/wt/index", "i");
        temp_.writeFile("repo/.git/worktrees/wt/logs/HEAD", "h");
        wt_ = temp_.makeDir("wt");
        temp_.writeFile("wt/.git", "gitdir: " + (repo_ / ".git/worktrees/wt").native() + "\n");
        temp_.writeFile("wt/README", "hello\n");
        worktree_ = {wt_, repo_, QStringLiteral("feature"), false};
        // Starts from an empty status each time, because LockOrder calls SetUp again for each case
        // and must not inherit the last change.
        status_ = WorktreeStatus{};
        status_.path = wt_;
        status_.branch = QStringLiteral("feature");
        status_.isHeadReachable = true;
        status_.integration = Integration::merged(QStringLiteral("main"));
    }

    void age(const std::filesystem::path& path, int days)
    {
        // A day is 86,400 seconds, so ten days put both times 864,000 seconds back.
        const time_t when = time(nullptr) - time_t(days) * 86'400;
        struct utimbuf times {when, when};
        ::utime(path.c_str(), &times);
    }
    // Setting a file's dates leaves those of its folder alone, so the order of the walk does not
    // matter.
    void ageAll(int days)
    {
        for (const auto& p : std::filesystem::recursive_directory_iterator(temp_.path()))
            age(p.path(), days);
        age(wt_, days);
    }

    // The last argument, 7, is the number of days within which a change counts as recent;
    // callerLock carries a reason the caller already has.
    ScanResult items(const std::optional<QString>& callerLock = std::nullopt)
    {
        return worktreeItems(worktree_, status_, callerLock, QDateTime::currentDateTimeUtc(), 7);
    }

    test::TempDir temp_;
    std::filesystem::path repo_, wt_;
    LinkedWorktree worktree_;
    WorktreeStatus status_;
};

TEST_F(WorktreeItemsTest, CleanOldMergedWorktreeIsOfferedWithTheWithoutQuarantineText)
{
    ageAll(10);
    const auto result = items();
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& item = result.items[0];
    EXPECT_EQ(item.id, QStringLiteral("worktrees.") + QString::fromStdString(wt_.native()) + QStringLiteral(".remove"));
    EXPECT_EQ(item.safety, SafetyLevel::yellow);
    EXPECT_EQ(item.lockReason, std::nullopt);
    EXPECT_EQ(item.explanation.ifRemoved,
              QStringLiteral("git worktree remove deletes this folder directly, without quarantine. The branch feature and "
                             "its commits stay in the repository. Its commits are already on main."));
    EXPECT_FALSE(result.partial);
}

TEST_F(WorktreeItemsTest, LockOrder)
{
    struct Case {
        const char* name;
        std::function<void(WorktreeStatus&)> change;
        int ageDays;
        QString lock;
    };
    // Apart from the one case with two reasons, each row departs from the clean status in one way.
    // Ten days lie beyond the limit of seven and three within it, so only the recent case is
    // locked by age.
    const std::vector<Case> cases = {
        {"not integrated", [](WorktreeStatus& s) { s.integration = Integration::notIntegrated(); }, 10, Copy::commitsNotMainBranch()},
        {"unknown", [](WorktreeStatus& s) { s.integration = Integration::unknown(); }, 10, Copy::couldNotCheckWhetherCommits()},
        {"recent change", [](WorktreeStatus&) {}, 3, Copy::worktreeChangedRecently(7)},
        {"uncommitted beats hidden edits",
         [](WorktreeStatus& s) {
             s.modifiedTracked = 2;
             s.hasHiddenEdits = true;
         },
         10, Copy::worktreeUncommittedLock(2, 0)},
        {"hidden edits", [](WorktreeStatus& s) { s.hasHiddenEdits = true; }, 10, Copy::trackedFilesMarkedGit()},
        {"detached and unreachable",
         [](WorktreeStatus& s) {
             s.branch.reset();
             s.isHeadReachable = false;
         },
         10, Copy::worktreeNotBranchCommits()},
        {"unreadable names", [](WorktreeStatus& s) { s.unreadableEntries = 1; }, 10, Copy::gitReportedFileNames()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the status and rewrites the files, which makes them new again; ageAll has to
        // follow.
        SetUp();
        ageAll(c.ageDays);
        c.change(status_);
        const auto result = items();
        ASSERT_FALSE(result.items.empty());
        EXPECT_EQ(result.items[0].lockReason, c.lock);
        EXPECT_EQ(result.items[0].safety, SafetyLevel::locked);
    }
}

TEST_F(WorktreeItemsTest, AGitDirectoryChangeCountsAsRecent)
{
    ageAll(10);
    // The files in the worktree stay ten days old, so the lock can come only from the index in the
    // git directory.
    age(repo_ / ".git/worktrees/wt/index", 1);
    EXPECT_EQ(items().items[0].lockReason, Copy::worktreeChangedRecently(7));
}

TEST_F(WorktreeItemsTest, BuildOutputIsItsOwnItemAndTheCallerLockWinsForBoth)
{
    temp_.writeFile("wt/node_modules/pkg/index.js", std::string(20000, 'x'));
    temp_.writeFile("wt/.env", "SECRET=1\n");
    ageAll(10);
    status_.modifiedTracked = 1;
    status_.ignoredURLs = {wt_ / "node_modules", wt_ / ".env"};
    status_.ignoredStats = GitStatus::measureIgnored(status_.ignoredURLs);

    auto result = items();
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].lockReason, Copy::worktreeUncommittedLock(1, 0));
    const ScanItem& artifacts = result.items[1];
    EXPECT_EQ(artifacts.id, QStringLiteral("worktrees.") + QString::fromStdString(wt_.native()) + QStringLiteral(".artifacts"));
    // An uncommitted change locks the removal of the worktree but not that of its build output.
    EXPECT_EQ(artifacts.safety, SafetyLevel::yellow);
    EXPECT_EQ(artifacts.urls, std::vector<std::filesystem::path>{wt_ / "node_modules"});
    EXPECT_GT(artifacts.size, 0);
    // The sentence ends after directly, without the words on quarantine used when there is no
    // build output.
    EXPECT_TRUE(result.items[0].explanation.ifRemoved.startsWith(QStringLiteral("git worktree remove deletes this folder directly. ")));
    EXPECT_TRUE(result.items[0].explanation.ifRemoved.endsWith(
        Copy::worktreeArtifactsFate(1, 1, artifacts.size)));

    // Assigning result ends the life of the item that artifacts refers to, so artifacts is not to
    // be read from here on.
    result = items(QStringLiteral("caller"));
    EXPECT_EQ(result.items[0].lockReason, QStringLiteral("caller"));
    EXPECT_EQ(result.items[1].lockReason, QStringLiteral("caller"));
}

TEST_F(WorktreeItemsTest, LockedRemoveItemAndHelpers)
{
    const auto result = lockedRemoveItem(worktree_, Copy::gitWorktreeMarkedLocked());
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].safety, SafetyLevel::locked);
    EXPECT_EQ(result.items[0].explanation.ifRemoved, Copy::gitWorktreeRemoveDeletes());
    EXPECT_GT(result.items[0].size, 0);

    EXPECT_FALSE(isAwaitingIntegration({}));
    EXPECT_FALSE(isAwaitingIntegration(result.items));
    ScanItem waiting = result.items[0];
    // The same item turns into a waiting one by its lock reason alone.
    waiting.lockReason = Copy::commitsNotMainBranch();
    EXPECT_TRUE(isAwaitingIntegration({waiting}));
    EXPECT_EQ(withOrigin(WorktreeOrigin::codex, result).items[0].origin, WorktreeOrigin::codex);
}

TEST(LinkedWorktreeArtifacts, OnlyPathsInsideABuildOutputFolderOfTheWorktreeAreBuildOutput)
{
    const std::filesystem::path wt = "/w/wt";
    // Order and duplicates are kept. A file below app/build counts as build output, while
    // node_modules outside the worktree and the worktree folder itself go to the others.
    const auto split = LinkedWorktree::artifactFolders(
        {"/w/wt/node_modules", "/w/wt/.env", "/w/wt/app/build/out.o", "/w/other/node_modules", "/w/wt", "/w/wt/node_modules"},
        wt);
    EXPECT_EQ(split.buildOutput,
              (std::vector<std::filesystem::path>{"/w/wt/node_modules", "/w/wt/app/build/out.o", "/w/wt/node_modules"}));
    EXPECT_EQ(split.others, (std::vector<std::filesystem::path>{"/w/wt/.env", "/w/other/node_modules", "/w/wt"}));
}

} // namespace
