/*
 * Runs real git commands on throwaway repositories and checks the status that GitStatus::inspect
 * reads from a worktree. Each test starts with worktreeWithCommit, changes the result through git
 * or by writing files, and then inspects it. The fixture's inspect helper finds the default branch
 * through repo_, so worktreeWithCommit has to run first. Tests that expect a refusal call
 * GitStatus::inspect themselves, because the helper records an error as a test failure.
 */
#include "GitRepos.h"

#include "sources/GitStatus.h"
#include "sources/IntegrationCheck.h"
#include "sources/WorktreeGitDir.h"

#include <gtest/gtest.h>

using namespace sorvaline;

namespace {

class GitStatusRepo : public test::GitRepos {
protected:
    // A linked worktree of a fresh repository on branch `branch`, with one commit of its own.
    std::filesystem::path worktreeWithCommit(const std::string& branch)
    {
        repo_ = makeRepo("repo");
        const auto wt = temp_.path() / "wt";
        git(repo_, {"worktree", "add", "-q", "-b", QString::fromStdString(branch), QString::fromStdString(wt.native())});
        // This commit puts the branch one ahead of the default branch; without it both would end
        // at the same commit and nothing would be left to integrate.
        commitFile(wt, "work.txt", "work\n");
        return wt;
    }

    WorktreeStatus inspect(const std::filesystem::path& wt)
    {
        const auto branch = IntegrationCheck::defaultBranch(repo_, runner_);
        auto status = GitStatus::inspect(wt, branch, runner_);
        // On an error the failure is recorded with the error's number and an empty status is
        // returned, so the test runs on and its later checks may fail too.
        EXPECT_TRUE(status) << (status ? 0 : int(status.error()));
        return status ? *status : WorktreeStatus{};
    }

    std::filesystem::path repo_;
};

} // namespace

TEST_F(GitStatusRepo, CleanUnpushedWorktreeIsNotIntegrated)
{
    const auto wt = worktreeWithCommit("feature");
    const auto status = inspect(wt);
    EXPECT_TRUE(status.isClean());
    EXPECT_EQ(status.branch, QStringLiteral("feature"));
    EXPECT_TRUE(status.isHeadReachable);
    EXPECT_FALSE(status.hasHiddenEdits);
    EXPECT_EQ(status.integration, Integration::notIntegrated());
}

TEST_F(GitStatusRepo, PushedToALocalBareRemote)
{
    const auto wt = worktreeWithCommit("feature");
    const auto bare = temp_.makeDir("remote.git");
    git(bare, {"init", "-q", "--bare"});
    // Linked worktrees share the repository's configuration and remote branches, so a remote added
    // in repo_ serves the push made from wt.
    git(repo_, {"remote", "add", "origin", QString::fromStdString(bare.native())});
    git(wt, {"push", "-q", "origin", "feature"});
    EXPECT_EQ(inspect(wt).integration, Integration::pushed("origin/feature"));
}

TEST_F(GitStatusRepo, MergedFeatureBranch)
{
    const auto wt = worktreeWithCommit("feature");
    git(repo_, {"merge", "-q", "--no-edit", "feature"});
    EXPECT_EQ(inspect(wt).integration, Integration::merged("main"));
}

TEST_F(GitStatusRepo, ModifiedAndUntrackedFilesAreCounted)
{
    const auto wt = worktreeWithCommit("feature");
    writeText(wt / "work.txt", "changed\n");
    writeText(wt / "new.txt", "new\n");
    const auto status = inspect(wt);
    EXPECT_EQ(status.modifiedTracked, 1);
    EXPECT_EQ(status.untrackedNotIgnored, 1);
    EXPECT_FALSE(status.isClean());
}

TEST_F(GitStatusRepo, SkipWorktreeHidesEdits)
{
    const auto wt = worktreeWithCommit("feature");
    // The index flag makes git take work.txt as unchanged, whatever the file on disk holds.
    git(wt, {"update-index", "--skip-worktree", "work.txt"});
    writeText(wt / "work.txt", "hidden change\n");
    const auto status = inspect(wt);
    EXPECT_TRUE(status.isClean()); // git does not report it, which is why it must be caught
    EXPECT_TRUE(status.hasHiddenEdits);
}

TEST_F(GitStatusRepo, DetachedUnreachableHead)
{
    const auto wt = worktreeWithCommit("feature");
    // Git refuses to delete a branch that a worktree has checked out, so HEAD is detached before
    // the deletion below.
    git(wt, {"checkout", "-q", "--detach"});
    commitFile(wt, "lost.txt", "only here\n");
    // After this no branch holds the commits. The worktree's own HEAD still names the last one,
    // which does not make it reachable here.
    git(repo_, {"branch", "-D", "feature"});
    const auto status = inspect(wt);
    EXPECT_FALSE(status.branch);
    EXPECT_FALSE(status.isHeadReachable);
    EXPECT_EQ(status.integration, Integration::notIntegrated());
}

TEST_F(GitStatusRepo, ALocalCleanFilterIsRefusedAndNeverRuns)
{
    const auto wt = worktreeWithCommit("feature");
    const auto marker = temp_.path() / "filter-ran";
    // Git runs a clean filter as a shell command when it compares a changed file; touch would
    // leave the marker as proof, and cat passes the content on.
    git(repo_, {"config", "filter.evil.clean", QString::fromStdString("touch " + marker.native() + "; cat")});
    writeText(wt / ".gitattributes", "* filter=evil\n");
    writeText(wt / "work.txt", "changed so status would clean it\n");
    const auto status = GitStatus::inspect(wt, QStringLiteral("main"), runner_);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), GitError::runsRepoCommands);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(GitStatusRepo, SubmodulesAreRefused)
{
    const auto wt = worktreeWithCommit("feature");
    const auto sub = makeRepo("sub");
    git(wt, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", QString::fromStdString(sub.native()), "lib"});
    const auto status = GitStatus::inspect(wt, QStringLiteral("main"), runner_);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), GitError::hasSubmodules);

    // The gitlink alone, with .gitmodules gone, still counts.
    std::filesystem::remove(wt / ".gitmodules");
    const auto again = GitStatus::inspect(wt, QStringLiteral("main"), runner_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), GitError::hasSubmodules);
}

TEST_F(GitStatusRepo, IgnoredNodeModulesWithANestedRepositoryIsListedAndFlagged)
{
    const auto wt = worktreeWithCommit("feature");
    writeText(wt / ".gitignore", "node_modules/\n");
    // .gitignore is committed so that it is not itself counted as a change in the clean check
    // below.
    git(wt, {"add", ".gitignore"});
    git(wt, {"commit", "-q", "-m", "ignore"});
    writeText(wt / "node_modules" / "dep" / "index.js", std::string(10000, 'x'));
    git(wt / "node_modules" / "dep", {"init", "-q"});
    const auto status = inspect(wt);
    EXPECT_TRUE(status.isClean());
    ASSERT_EQ(status.ignoredURLs, std::vector<std::filesystem::path>{wt / "node_modules"});
    EXPECT_GT(status.ignoredStats.allocatedBytes, 0);
    EXPECT_TRUE(WorktreeGitDir::containsGitMetadata(status.ignoredURLs));
}

TEST_F(GitStatusRepo, InheritedGitDirChangesNothing)
{
    const auto wt = worktreeWithCommit("feature");
    writeText(wt / "new.txt", "new\n");
    const auto other = makeRepo("other");
    const auto expected = inspect(wt);
    ::setenv("GIT_DIR", (other / ".git").c_str(), 1);
    ::setenv("GIT_WORK_TREE", other.c_str(), 1);
    ::setenv("GIT_INDEX_FILE", (other / ".git" / "index").c_str(), 1);
    const auto status = GitStatus::inspect(wt, QStringLiteral("main"), runner_);
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
    ::unsetenv("GIT_INDEX_FILE");
    // The variables are cleared before this check, as a failed ASSERT leaves the test at once and
    // they would reach later tests in the process.
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, expected);
    EXPECT_EQ(status->untrackedNotIgnored, 1);
}
