#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeGitDir.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <utime.h>

using namespace sorvaline;
using test::TempDir;

TEST(WorktreeDiscovery, FindsRepositoriesWithinDepthAndOutsideSkippedFolders)
{
    TempDir home;
    for (const char* repo : {"projects/app", "projects/app/nested", "a/b/c", "a/b/c/d", "Library/x", "w/node_modules/y",
                             ".hidden/z"})
        home.makeDir(std::filesystem::path(repo) / ".git");
    home.writeFile("linked/.git", "gitdir: /elsewhere\n");
    home.makeDir("linked/inner/.git");
    const auto found = WorktreeDiscovery::repositories(home.path());
    EXPECT_EQ(found.urls, (std::vector<std::filesystem::path>{home / "a/b/c", home / "linked/inner", home / "projects/app",
                                                              home / "projects/app/nested"}));
    EXPECT_FALSE(found.failed);
}

TEST(WorktreeDiscovery, NormalizedPathAndContainment)
{
    const auto forms = WorktreeDiscovery::normalizedPath("/tmp/./x//y");
    EXPECT_TRUE(forms.contains("/tmp/x/y"));
    EXPECT_TRUE(forms.contains("/private/tmp/x/y"));
    const QSet<QString> claude = {"/Users/a/.claude/worktrees"};
    EXPECT_TRUE(WorktreeDiscovery::pathContainsComponent(claude, {"/users/A/.Claude/worktrees/x"}));
    EXPECT_FALSE(WorktreeDiscovery::pathContainsComponent(claude, {"/Users/a/.claude/worktrees-old"}));
    EXPECT_FALSE(WorktreeDiscovery::pathContainsComponent(claude, {}));
}

TEST(WorktreeGitDirTest, ResolveReadsTheFirstLineExactly)
{
    TempDir dir;
    dir.writeFile("wt/.git", "\ngitdir: ../main/.git/worktrees/x \n");
    EXPECT_EQ(WorktreeGitDir::resolve(dir / "wt"), dir / "main/.git/worktrees/x");
    dir.writeFile("caps/.git", "GITDIR: /x\n");
    EXPECT_EQ(WorktreeGitDir::resolve(dir / "caps"), std::nullopt);
    dir.writeFile("empty/.git", "gitdir:   \n");
    EXPECT_EQ(WorktreeGitDir::resolve(dir / "empty"), std::nullopt);
    dir.makeDir("folder/.git");
    EXPECT_EQ(WorktreeGitDir::resolve(dir / "folder"), std::nullopt);
}

TEST(WorktreeGitDirTest, APipeOrAHugeFileInPlaceOfAGitFileIsNoWorktreeAndNeverBlocks)
{
    test::TempDir dir;
    dir.makeDir("pipe");
    ASSERT_EQ(::mkfifo((dir / "pipe/.git").c_str(), 0600), 0);
    dir.makeDir("gitdir");
    ASSERT_EQ(::mkfifo((dir / "gitdir/gitdir").c_str(), 0600), 0);
    dir.writeFile("huge/.git", "gitdir: /x\n" + std::string(2 * 1024 * 1024, ' '));
    // A reader that waited for a writer would hang the whole scan; the child is stopped if it waits.
    const auto verdict = test::runInChild([&]() -> std::string {
        ::alarm(10);
        if (WorktreeGitDir::resolve(dir / "pipe"))
            return "a pipe was read as a .git file";
        if (recordedWorktreePath(dir / "gitdir"))
            return "a pipe was read as a gitdir file";
        if (WorktreeGitDir::resolve(dir / "huge"))
            return "a file beyond the size limit was read";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

TEST(WorktreeGitDirTest, ActivityWithoutIndexOrLogIsNewestWithoutDate)
{
    TempDir dir;
    dir.makeDir("main/.git/worktrees/x");
    dir.writeFile("wt/.git", "gitdir: " + (dir / "main/.git/worktrees/x").native() + "\n");
    EXPECT_EQ(WorktreeGitDir::activity(dir / "wt"), (WorktreeGitDir::Activity{WorktreeGitDir::Activity::Kind::newest, std::nullopt}));
    dir.writeFile("main/.git/worktrees/x/index");
    EXPECT_TRUE(WorktreeGitDir::activity(dir / "wt").date);
    dir.writeFile("gone/.git", "gitdir: /nonexistent/x\n");
    EXPECT_EQ(WorktreeGitDir::activity(dir / "gone").kind, WorktreeGitDir::Activity::Kind::unreadable);
}

TEST(WorktreeGitDirTest, ContainsGitMetadata)
{
    TempDir dir;
    dir.writeFile("plain/a/b.txt");
    dir.writeFile("nested/a/b/.git", "gitdir: x\n");
    EXPECT_FALSE(WorktreeGitDir::containsGitMetadata({dir / "plain"}));
    EXPECT_TRUE(WorktreeGitDir::containsGitMetadata({dir / "plain", dir / "nested"}));
    EXPECT_TRUE(WorktreeGitDir::containsGitMetadata({"/nonexistent/.git"}));
}

TEST(WorktreeGitDirTest, MovedListedWorktree)
{
    TempDir dir;
    const auto admin = dir.makeDir("repo/.git/worktrees/x");
    dir.writeFile("repo/.git/worktrees/x/gitdir", (dir / "old/place/.git").native() + "\n");
    dir.writeFile("new/place/.git", "gitdir: " + admin.native() + "\n");
    WorktreeEntry stale;
    stale.path = QString::fromStdString((dir / "old/place").native());
    EXPECT_TRUE(hasMovedListedWorktree({stale}, dir / "repo", {dir / "new/place"}));
    WorktreeEntry other;
    other.path = QStringLiteral("/somewhere/else");
    EXPECT_FALSE(hasMovedListedWorktree({other}, dir / "repo", {dir / "new/place"}));
    // A git directory of another repository does not count.
    EXPECT_FALSE(hasMovedListedWorktree({stale}, dir / "other", {dir / "new/place"}));
    // An unreadable record counts as tied to the repository.
    std::filesystem::remove(dir / "repo/.git/worktrees/x/gitdir");
    EXPECT_TRUE(hasMovedListedWorktree({other}, dir / "repo", {dir / "new/place"}));
}
