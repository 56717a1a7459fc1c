/*
 * Checks the walk that finds project folders by the build and dependency folders inside them, and
 * the combined walk that reads projects and git repositories in one pass. The walk tests lay out a
 * home on disk, walk it and compare the result, often as short text lines. A walk without a pool
 * is the reference that walks on a pool and the combined walk must equal. FaultPlan and
 * MeasureFaults refuse folders or ask for a stop at a chosen folder, and their scope objects are
 * held until the walks are done.
 */
#include "EverydayFixtures.h"

#include "files/WalkPool.h"
#include "sources/HomeWalk.h"
#include "sources/ProjectWalk.h"
#include "system/MeasureFaults.h"

#include "scan/ScanMemo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <thread>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Writes each project as one line: its path below the home, a colon, the artifact names in the
// order the walk gave them, and "(repo)" for a repository. A folder repo holding .git and dist
// becomes "repo: dist (repo)". Nothing is sorted here, so comparing the lines also checks the
// order the walk produced.
std::vector<std::string> projectsOf(const ProjectWalk::Result& result, const fs::path& home)
{
    std::vector<std::string> out;
    for (const auto& project : result.projects) {
        std::string line = project.url.lexically_relative(home).string() + ":";
        for (const ArtifactKind& kind : project.artifacts)
            line += " " + kind.name.toStdString();
        if (project.isRepository)
            line += " (repo)";
        out.push_back(line);
    }
    return out;
}

// A home wide enough that a walk on a pool hands folders to other threads: projects, repositories, linked
// worktrees, hidden and skipped folders and level-4 projects among many plain folders at every level.
void makeWideHome(const TempDir& home)
{
    for (int group = 0; group < 12; ++group) {
        const fs::path g = "g" + std::to_string(group);
        for (int item = 0; item < 10; ++item) {
            const fs::path p = g / ("p" + std::to_string(item));
            // Twelve groups of ten give 120 folders, and the sum of both indices spreads the six
            // shapes evenly, 20 folders each. Neighbouring folders differ in shape, so every group
            // mixes projects with folders that yield none.
            switch ((group + item) % 6) {
            case 0: home.makeDir(p / "node_modules/pkg"); break;
            case 1: home.makeDir(p / ".git"), home.makeDir(p / "target"), home.makeDir(p / ".venv"); break;
            // Here .git is a file, as in a linked worktree, so the build folder beside it does not
            // make this a project.
            case 2: home.writeFile(p / ".git", "gitdir: /elsewhere\n"), home.makeDir(p / "build"); break;
            // Counted from the home, src/lib is at level 4 and out of reach, while docs is at
            // level 3, so only docs becomes a project.
            case 3: home.makeDir(p / "src/lib/node_modules"), home.makeDir(p / "docs/dist"); break;
            case 4: home.makeDir(p / ".hidden/node_modules"), home.makeDir(p / "Library/x/node_modules"); break;
            default: home.makeDir(p / "a/b/node_modules"); break;
            }
            for (int file = 0; file < 3; ++file)
                home.writeFile(p / ("f" + std::to_string(file)));
        }
    }
    home.makeDir("node_modules/inner/node_modules");
    home.makeDir("Library/Developer/app/node_modules");
}

} // namespace

TEST(ArtifactKind, TableAndNames)
{
    ASSERT_EQ(ArtifactKind::all().size(), 19u);
    EXPECT_EQ(ArtifactKind::all().front().name, "node_modules");
    EXPECT_TRUE(ArtifactKind::all().front().markers.isEmpty());
    EXPECT_EQ(ArtifactKind::all()[10].name, "build");
    EXPECT_TRUE(ArtifactKind::all()[10].tool.isEmpty());
    // As many folder names as kinds: a new kind has to change both counts.
    EXPECT_EQ(ArtifactKind::folderNames().size(), 19u);
    EXPECT_TRUE(ArtifactKind::folderNames().contains(".tox"));
}

TEST(ProjectWalk, DepthBoundRootAndArtifactOrder)
{
    TempDir home;
    home.makeDir("node_modules/inner/node_modules");   // the root is never a project, and not entered
    home.makeDir("code/app/node_modules");
    home.makeDir("a/b/c/node_modules");                // level 3: found
    home.makeDir("a/b/c/d/node_modules");              // level 4: not visited
    home.makeDir("work/.venv");
    home.makeDir("work/.cache/node_modules");          // hidden: neither artifact nor entered
    home.writeFile("work/pyproject.toml");
    home.makeDir("mixed/build");
    home.makeDir("mixed/.venv");
    // An artifact folder is not entered, so the node_modules inside pkg must not show up as a
    // project of its own.
    home.makeDir("mixed/node_modules/pkg/node_modules");
    home.makeDir("mixed/sub/target");                  // a project inside a project's ordinary folder
    home.makeDir("repo/.git");
    home.makeDir("repo/dist");

    const ProjectWalk::Result result = ProjectWalk::walk(home.path(), 0);
    // Projects are sorted by path, which puts mixed before mixed/sub. Artifacts within a project
    // are not alphabetical: "node_modules .venv build" agrees with the kinds table, where
    // node_modules is first and build comes later at index 10.
    EXPECT_EQ(projectsOf(result, home.path()),
              (std::vector<std::string>{"a/b/c: node_modules", "code/app: node_modules",
                                        "mixed: node_modules .venv build", "mixed/sub: target",
                                        "repo: dist (repo)", "work: .venv"}));
    EXPECT_TRUE(result.gitFileDirectories.empty());
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(ProjectWalk::walk(home.path(), 0), result); // fully determined by sorting
}

TEST(ProjectWalk, GitFilesLinksAndLibrary)
{
    TempDir home;
    // A .git file closes the whole folder to the project walk: neither repo nor repo/inner is
    // reported, and repo is handed back in gitFileDirectories instead.
    home.writeFile("repo/.git", "gitdir: /elsewhere/.git/worktrees/repo\n");
    home.makeDir("repo/node_modules");
    home.makeDir("repo/inner/node_modules");
    const fs::path real = home.makeDir("store/modules");
    home.makeDir("proj");
    fs::create_directory_symlink(real, home / "proj/node_modules"); // a linked node_modules is no artifact
    home.makeDir("Library/Developer/app/node_modules");
    home.makeDir("x/Library/y/node_modules");
    // The name Library is matched with its case: Library is skipped at the top and also below x,
    // while this lower-case folder is an ordinary one and is entered.
    home.makeDir("library/app/node_modules");
    fs::create_directory_symlink(home / "library", home / "linkedfolder"); // never followed

    const ProjectWalk::Result result = ProjectWalk::walk(home.path(), 0);
    EXPECT_EQ(projectsOf(result, home.path()), std::vector<std::string>{"library/app: node_modules"});
    EXPECT_EQ(result.gitFileDirectories, std::vector<fs::path>{home / "repo"});

    TempDir worktree;
    worktree.writeFile(".git", "gitdir: x\n");
    worktree.makeDir("app/node_modules");
    // When the root itself holds a .git file, the result is entirely empty. The root is not listed
    // in gitFileDirectories, and the walk does not count as failed.
    EXPECT_EQ(ProjectWalk::walk(worktree.path(), 0), ProjectWalk::Result{});
}

TEST(ProjectWalk, UnreadableFolderFailsButKeepsTheRest)
{
    TempDir home;
    home.makeDir("code/app/node_modules");
    home.makeDir("secret/app/node_modules");
    FaultPlan plan;
    plan.refuse(home / "secret");
    const auto scope = plan.install();
    const ProjectWalk::Result result = ProjectWalk::walk(home.path(), 0);
    EXPECT_EQ(projectsOf(result, home.path()), std::vector<std::string>{"code/app: node_modules"});
    // The flag says only that something is missing; projects found elsewhere are still returned
    // with it.
    EXPECT_TRUE(result.failed);
}

TEST(ProjectWalk, AStopEndsTheWalk)
{
    TempDir home;
    home.makeDir("code/app/node_modules");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(ProjectWalk::walk(home.path(), 0, stop.get_token()).projects.empty());
    // The same home without the token yields one project, which shows that the stop emptied the
    // first result and not the layout.
    EXPECT_EQ(ProjectWalk::walk(home.path(), 0).projects.size(), 1u);
}

TEST(ProjectWalk, RootSpelledWithATrailingSlash)
{
    TempDir home;
    home.makeDir("code/app/node_modules");
    // In std::filesystem a trailing slash adds an empty last element, so this path and home.path()
    // compare unequal. The project must still be found once, at its usual depth.
    const ProjectWalk::Result result = ProjectWalk::walk(home.path().string() + "/", 0);
    ASSERT_EQ(result.projects.size(), 1u);
    EXPECT_EQ(result.projects[0].artifacts.size(), 1u);
}

TEST(ProjectWalk, OnAPoolTheResultIsTheSameAsAlone)
{
    TempDir home;
    makeWideHome(home);
    WalkPool pool(WalkPool::Limits{4, 4});
    struct Case {
        const char* name;
        std::vector<fs::path> refused;
    };
    const std::vector<Case> cases{{"readable", {}}, {"some folders refused", {home / "g3", home / "g7/p2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultPlan plan;
        for (const fs::path& folder : c.refused)
            plan.refuse(folder);
        // Installed before the reference walk, so that the lone walk and the pool walks meet the
        // same refused folders.
        const auto scope = plan.install();
        const ProjectWalk::Result alone = ProjectWalk::walk(home.path(), 0);
        // Shapes 0, 1 and 3 of makeWideHome each give 20 projects, 60 in all. Refusing g3 removes
        // five and g7/p2 one more, which leaves 54. The bound makes sure the comparison below is
        // not between two nearly empty results.
        ASSERT_GT(alone.projects.size(), 40u);
        ASSERT_GT(alone.gitFileDirectories.size(), 10u);
        EXPECT_EQ(alone.failed, !c.refused.empty());
        // Threads take the folders in a different order from run to run, so one equal result would
        // say little about ordering; the walk is repeated.
        for (int round = 0; round < 8; ++round)
            EXPECT_EQ(ProjectWalk::walk(home.path(), 0, {}, &pool), alone) << "round " << round;
    }
}

// The scan reads the projects and the repositories in one pass, which also goes into build output and
// linked worktrees: nothing found there may reach the projects.
TEST(ProjectWalk, ReadWithTheRepositoriesTheProjectsAreTheSame)
{
    TempDir home;
    makeWideHome(home);
    home.makeDir("build/app/node_modules");   // below build output at level 1
    home.makeDir("x/target/app/node_modules"); // below build output at level 2
    home.writeFile("wt/.git", "gitdir: /elsewhere\n");
    home.makeDir("wt/app/node_modules");       // below a linked worktree at level 1
    home.writeFile("code/wt/.git", "gitdir: /elsewhere\n");
    home.makeDir("code/wt/app/node_modules");  // below a linked worktree at level 2
    home.makeDir("code/wt/app/x");
    WalkPool pool(WalkPool::Limits{4, 4});
    struct Case {
        const char* name;
        std::vector<fs::path> refused;
    };
    const std::vector<Case> cases{
        {"readable", {}},
        {"build output and worktrees refused", {home / "build", home / "x/target/app", home / "wt/app", home / "code/wt/app"}},
        {"project folders refused", {home / "g3", home / "g7/p2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultPlan plan;
        for (const fs::path& folder : c.refused)
            plan.refuse(folder);
        const auto scope = plan.install();
        const ProjectWalk::Result alone = ProjectWalk::walk(home.path(), 0);
        ASSERT_GT(alone.projects.size(), 40u);
        // In the second case the refused folders lie where the project walk does not go, below
        // build output and linked worktrees, so it does not fail. The combined pass does go there,
        // yet its projects must equal this result, failed flag included.
        EXPECT_EQ(alone.failed, c.name == std::string("project folders refused"));
        EXPECT_EQ(HomeWalk::read(home.path(), 0, HomeWalk::Reading::projectsAndRepositories).projects, alone);
        for (int round = 0; round < 4; ++round)
            EXPECT_EQ(HomeWalk::read(home.path(), 0, HomeWalk::Reading::projectsAndRepositories, {}, &pool).projects, alone)
                << "round " << round;
    }
}

TEST(ProjectWalk, OnAPoolAStopEndsTheWalk)
{
    TempDir home;
    makeWideHome(home);
    WalkPool pool(WalkPool::Limits{4, 4});
    ASSERT_FALSE(ProjectWalk::walk(home.path(), 0, {}, &pool).projects.empty());

    std::stop_source before;
    before.request_stop();
    // Stopped before it starts, the walk returns no projects and no git file directories but is
    // marked failed, so an empty answer is not mistaken for an empty home.
    EXPECT_EQ(ProjectWalk::walk(home.path(), 0, before.get_token(), &pool), (ProjectWalk::Result{{}, {}, true}));

    // Stopped as the first folder below the home is opened, on whichever thread opens it: no folder
    // below the home is read, so no project is found.
    std::stop_source during;
    MeasureFaults faults;
    // The hook may run on several pool threads at once. That is allowed for request_stop, and
    // further calls after the first change nothing. The home itself is let through so that the
    // walk gets started.
    faults.openDirectory = [&](const fs::path& folder) {
        if (folder != home.path())
            during.request_stop();
        return 0;
    };
    // The hook refers to during and home, both declared earlier, so they outlive this scope.
    const MeasureFaults::Scope scope(std::move(faults));
    EXPECT_TRUE(ProjectWalk::walk(home.path(), 0, during.get_token(), &pool).projects.empty());
    EXPECT_TRUE(during.stop_requested());
}

// A walk cut short by the scan's stop answers for part of the home only: it is marked partial, in the
// scan's memo too, so that no source takes it for the whole home.
TEST(HomeWalk, AStoppedWalkAnswersPartial)
{
    TempDir home;
    makeWideHome(home);
    struct Case {
        const char* name;
        bool stopBefore;
        HomeWalk::Reading reading;
    };
    const std::vector<Case> cases{
        {"stopped before, projects", true, HomeWalk::Reading::projects},
        {"stopped before, with repositories", true, HomeWalk::Reading::projectsAndRepositories},
        {"stopped during, projects", false, HomeWalk::Reading::projects},
        {"stopped during, with repositories", false, HomeWalk::Reading::projectsAndRepositories},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool repositories = c.reading == HomeWalk::Reading::projectsAndRepositories;
        std::stop_source stop;
        if (c.stopBefore)
            stop.request_stop();
        MeasureFaults faults;
        faults.openDirectory = [&](const fs::path& folder) {
            // g5 is one of twelve groups, so the stop comes while the walk is under way, with
            // other folders of the home possibly read already.
            if (folder == home / "g5")
                stop.request_stop();
            return 0;
        };
        const MeasureFaults::Scope scope(std::move(faults));
        const HomeWalk cut = HomeWalk::read(home.path(), 0, c.reading, stop.get_token());
        EXPECT_TRUE(stop.stop_requested());
        EXPECT_TRUE(cut.projects.failed);
        // Repositories that were not asked for are not marked failed; their part turns partial
        // only when the reading includes them.
        EXPECT_EQ(cut.repositories.failed, repositories);
    }

    std::stop_source stop;
    MeasureFaults faults;
    faults.openDirectory = [&](const fs::path& folder) {
        if (folder == home / "g5")
            stop.request_stop();
        return 0;
    };
    const MeasureFaults::Scope scope(std::move(faults));
    ScanContext context = contextFor(home.path());
    context.stopToken = stop.get_token();
    context.memo = std::make_shared<ScanMemo>();
    const auto first = HomeWalk::ofHome(context);
    EXPECT_TRUE(first->projects.failed);
    // ofHome takes its stop token from the context and reads repositories as well, so both parts
    // must be marked.
    EXPECT_TRUE(first->repositories.failed);
    EXPECT_TRUE(HomeWalk::ofHome(context)->projects.failed);
}

// A folder's ".git" is read inside the folder the listing found: while another process swaps the folder
// for a link to a repository elsewhere, the walk never reports a repository at the folder's place.
TEST(HomeWalk, ReadsGitEntriesInTheListedFolderNotThroughALinkInItsPlace)
{
    TempDir dir;
    // The walked home is a subfolder, so elsewhere lies outside it and a repository reported from
    // there could come only through the link.
    const fs::path home = dir.makeDir("home");
    dir.makeDir("elsewhere/.git");
    const fs::path plain = dir.makeDir("home/code/x");
    const fs::path link = dir / "home/code/y";
    fs::create_directory_symlink(dir / "elsewhere", link);
    // Siblings read between the listing and the two swapped entries leave the swap time to happen.
    for (int i = 0; i < 200; ++i)
        dir.makeDir("home/code/f" + std::to_string(i));

    // RENAME_EXCHANGE swaps the two names in one step, so both exist at every moment and the walk
    // does not run into a missing one. The jthread asks its loop to stop and joins when it is
    // destroyed, which happens before dir is, as dir was declared first.
    std::jthread swapper([&](std::stop_token stop) {
        while (!stop.stop_requested())
            ASSERT_EQ(::renameat2(AT_FDCWD, plain.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0) << errno;
    });
    for (int round = 0; round < 200; ++round) {
        const HomeWalk walk = HomeWalk::read(home, 0, HomeWalk::Reading::projectsAndRepositories);
        // Both names are checked because either may be the link at a given moment. The real folder
        // has no .git, and the link must not be followed, so neither may be reported.
        for (const fs::path& url : walk.repositories.urls)
            ASSERT_TRUE(url != plain && url != link) << url << " in round " << round;
    }
}
