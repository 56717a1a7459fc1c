/*
 * Checks how repositories are found below a home folder, and how the files that tie a linked
 * worktree to its repository are read. The trees are built by hand in temporary folders, without
 * running git: a ".git" folder marks a repository and a ".git" file a linked worktree. That tie
 * has two ends, since the worktree's ".git" file names a git directory and the "gitdir" file in
 * there names the worktree back. Later tests break or move one end and check what is still
 * concluded.
 */
#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeGitDir.h"
#include "system/MeasureFaults.h"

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
    // The third level is the last one searched: a/b/c is found and a/b/c/d is not. Library,
    // node_modules and folders with a leading dot are passed over.
    for (const char* repo : {"projects/app", "projects/app/nested", "a/b/c", "a/b/c/d", "Library/x", "w/node_modules/y",
                             ".hidden/z"})
        home.makeDir(std::filesystem::path(repo) / ".git");
    // A ".git" file makes linked a worktree and not a repository, so it is left out while
    // linked/inner, with a ".git" folder, is found.
    home.writeFile("linked/.git", "gitdir: /elsewhere\n");
    home.makeDir("linked/inner/.git");
    const auto found = WorktreeDiscovery::repositories(home.path());
    EXPECT_EQ(found.urls, (std::vector<std::filesystem::path>{home / "a/b/c", home / "linked/inner", home / "projects/app",
                                                              home / "projects/app/nested"}));
    EXPECT_FALSE(found.failed);
}

// Build output and linked worktrees, which the project walk stops at, are searched like any folder.
TEST(WorktreeDiscovery, SearchesBuildOutputAndLinkedWorktreesButNotBelowTheThirdLevel)
{
    TempDir home;
    home.makeDir(".git");
    // At level four, x/target/r/deeper and code/app/build/r lie too deep, while code/app/dist at
    // level three is found inside another repository.
    for (const char* repo : {"build/inner", "x/target/r", "x/target/r/deeper", "code/app", "code/app/dist",
                             "code/app/build/r", "code/wt2/r", "wt/inner", "wt/a/b", "node_modules/r", "x/Library/r",
                             ".hidden/r", "code/.cache/r"})
        home.makeDir(std::filesystem::path(repo) / ".git");
    home.makeDir("code/app/node_modules");
    home.writeFile("wt/.git", "gitdir: /elsewhere\n");
    home.writeFile("code/wt2/.git", "gitdir: /elsewhere\n");
    // Were the link followed, code/app would turn up a second time as linked, and its dist folder
    // as linked/dist.
    std::filesystem::create_directory_symlink(home / "code/app", home / "linked");

    const auto found = WorktreeDiscovery::repositories(home.path());
    EXPECT_EQ(found.urls, (std::vector<std::filesystem::path>{home.path(), home / "build/inner", home / "code/app",
                                                              home / "code/app/dist", home / "code/wt2/r", home / "wt/a/b",
                                                              home / "wt/inner", home / "x/target/r"}));
    EXPECT_FALSE(found.failed);
}

// Only folders the search lists count: down to two levels below the home, build output included.
TEST(WorktreeDiscovery, FailsForUnreadableFoldersItLists)
{
    TempDir home;
    home.makeDir("code/app/src/.git");
    home.makeDir("build/r/.git");
    home.makeDir("code/r/.git");
    struct Case {
        const char* refused;
        bool failed;
        std::vector<std::filesystem::path> urls;
    };
    const std::vector<Case> cases{
        {"build", true, {home / "code/app/src", home / "code/r"}},
        {"code/app", true, {home / "build/r", home / "code/r"}},
        // Below the listed levels a refused folder fails nothing, and what is in it stays unknown.
        {"code/app/src", false, {home / "build/r", home / "code/r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        MeasureFaults faults;
        // The refusal is simulated for one path, with 0 for no fault, so the result does not hang
        // on permission bits, which root passes by.
        faults.openDirectory = [&](const std::filesystem::path& path) { return path == home / c.refused ? EACCES : 0; };
        // The refusal has to end with each pass: the second case expects build/r, which the first
        // one made unreadable.
        const MeasureFaults::Scope scope(std::move(faults));
        const auto found = WorktreeDiscovery::repositories(home.path());
        EXPECT_EQ(found.urls, c.urls);
        EXPECT_EQ(found.failed, c.failed);
    }
}

TEST(WorktreeDiscovery, NormalizedPathAndContainment)
{
    // Several spellings come back: the dot and the doubled slash are gone, and one form starts
    // with /private, where macOS keeps /tmp.
    const auto forms = WorktreeDiscovery::normalizedPath("/tmp/./x//y");
    EXPECT_TRUE(forms.contains("/tmp/x/y"));
    EXPECT_TRUE(forms.contains("/private/tmp/x/y"));
    const QSet<QString> claude = {"/Users/a/.claude/worktrees"};
    // Case is ignored and whole folder names are compared, so worktrees/x lies inside while
    // worktrees-old, which only begins alike, does not.
    EXPECT_TRUE(WorktreeDiscovery::pathContainsComponent(claude, {"/users/A/.Claude/worktrees/x"}));
    EXPECT_FALSE(WorktreeDiscovery::pathContainsComponent(claude, {"/Users/a/.claude/worktrees-old"}));
    EXPECT_FALSE(WorktreeDiscovery::pathContainsComponent(claude, {}));
}

// A ".git" file is read as git reads it: "gitdir: " and then the rest of the file, byte for byte, less
// the line feeds and carriage returns that end it.
TEST(WorktreeGitDirTest, ResolveReadsTheFileAsGitDoes)
{
    TempDir dir;
    const std::string admin = (dir / "main/.git/worktrees/x").native();
    // Folder names git allows: blanks, control characters and bytes that are not UTF-8 are theirs.
    const std::string odd = (dir / "re po\t\r\nx \xff/.git/worktrees/wt ").native();
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::filesystem::path> gitDir;
    };
    // The second blank in "gitdir:  /x" belongs to the path, which makes it relative: the name "
    // /x" is joined to the folder wt and gives "wt/ /x". The relative case likewise goes from wt
    // over ".." to main. None of the named directories is created, so the text alone decides.
    const std::vector<Case> cases = {
        {"line feed", "gitdir: " + admin + "\n", admin},
        {"carriage return and line feed", "gitdir: " + admin + "\r\n", admin},
        {"no line end", "gitdir: " + admin, admin},
        {"several line ends", "gitdir: " + admin + "\r\n\n\r\r\n", admin},
        {"relative", "gitdir: ../main/.git/worktrees/x\r\n", admin},
        {"odd characters", "gitdir: " + odd + "\r\n", odd},
        {"a blank after the path is the path's", "gitdir: " + admin + " \n", admin + " "},
        {"a blank before it too", "gitdir:  /x\n", dir / "wt/ /x"},
        {"no space after the colon", "gitdir:" + admin + "\n", std::nullopt},
        {"a line before", "\ngitdir: " + admin + "\n", std::nullopt},
        {"capitals", "GITDIR: " + admin + "\n", std::nullopt},
        {"no path", "gitdir: \r\n", std::nullopt},
        {"blanks only", "gitdir:   \t\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.writeFile("wt/.git", c.content);
        EXPECT_EQ(WorktreeGitDir::resolve(dir / "wt"), c.gitDir);
    }
    dir.makeDir("folder/.git");
    EXPECT_EQ(WorktreeGitDir::resolve(dir / "folder"), std::nullopt);
}

// The system would end a path at a NUL and so name another folder than the file does: a ".git" or
// "gitdir" file naming one names none.
TEST(WorktreeGitDirTest, APathWithANulInAGitFileNamesNone)
{
    TempDir dir;
    // Built by count, as a string made from the literal "\0" would be empty.
    const std::string nul(1, '\0');
    const auto admin = dir.makeDir("repo/.git/worktrees/x");
    // Cut at its NUL, the second text would name admin, a directory that exists; it has to be
    // refused all the same.
    for (const std::string& named : {"/" + nul + "etc", admin.native() + nul + "/../../../elsewhere", nul + "../x"}) {
        dir.writeFile("wt/.git", "gitdir: " + named + "\n");
        EXPECT_EQ(WorktreeGitDir::resolve(dir / "wt"), std::nullopt);
        dir.writeFile("repo/.git/worktrees/x/gitdir", named + "/.git\n");
        EXPECT_EQ(recordedWorktreePath(admin), std::nullopt);
    }
    // The same folder without a NUL resolves, which shows that the refusals above came from the
    // NUL.
    dir.writeFile("wt/.git", "gitdir: " + admin.native() + "\n");
    EXPECT_EQ(WorktreeGitDir::resolve(dir / "wt"), admin);
}

TEST(WorktreeGitDirTest, APipeOrAHugeFileInPlaceOfAGitFileIsNoWorktreeAndNeverBlocks)
{
    test::TempDir dir;
    dir.makeDir("pipe");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo((dir / "pipe/.git").c_str(), 0600), 0);
    dir.makeDir("gitdir");
    ASSERT_EQ(::mkfifo((dir / "gitdir/gitdir").c_str(), 0600), 0);
    // The text begins as a valid file does, so only its size of over 2 MiB can be the reason to
    // refuse it.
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
    // The git directory is there but has neither index nor log to take a date from; that differs
    // from the missing one below, which is unreadable.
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
    // The record still names old/place while the ".git" file at new/place names the record's
    // directory: the state after a folder was moved without git.
    dir.writeFile("repo/.git/worktrees/x/gitdir", (dir / "old/place/.git").native() + "\n");
    dir.writeFile("new/place/.git", "gitdir: " + admin.native() + "\n");
    WorktreeEntry stale;
    stale.path = dir / "old/place";
    EXPECT_TRUE(hasMovedListedWorktree({stale}, dir / "repo", {dir / "new/place"}));
    WorktreeEntry other;
    other.path = "/somewhere/else";
    EXPECT_FALSE(hasMovedListedWorktree({other}, dir / "repo", {dir / "new/place"}));
    // A git directory of another repository does not count.
    EXPECT_FALSE(hasMovedListedWorktree({stale}, dir / "other", {dir / "new/place"}));
    // An unreadable record counts as tied to the repository.
    std::filesystem::remove(dir / "repo/.git/worktrees/x/gitdir");
    EXPECT_TRUE(hasMovedListedWorktree({other}, dir / "repo", {dir / "new/place"}));
}
