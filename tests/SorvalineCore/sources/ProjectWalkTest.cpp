#include "EverydayFixtures.h"

#include "sources/ProjectWalk.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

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

} // namespace

TEST(ArtifactKind, TableAndNames)
{
    ASSERT_EQ(ArtifactKind::all().size(), 19u);
    EXPECT_EQ(ArtifactKind::all().front().name, "node_modules");
    EXPECT_TRUE(ArtifactKind::all().front().markers.isEmpty());
    EXPECT_EQ(ArtifactKind::all()[10].name, "build");
    EXPECT_TRUE(ArtifactKind::all()[10].tool.isEmpty());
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
    home.makeDir("mixed/node_modules/pkg/node_modules");
    home.makeDir("mixed/sub/target");                  // a project inside a project's ordinary folder
    home.makeDir("repo/.git");
    home.makeDir("repo/dist");

    const ProjectWalk::Result result = ProjectWalk::walk(home.path(), 0);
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
    home.writeFile("repo/.git", "gitdir: /elsewhere/.git/worktrees/repo\n");
    home.makeDir("repo/node_modules");
    home.makeDir("repo/inner/node_modules");
    const fs::path real = home.makeDir("store/modules");
    home.makeDir("proj");
    fs::create_directory_symlink(real, home / "proj/node_modules"); // a linked node_modules is no artifact
    home.makeDir("Library/Developer/app/node_modules");
    home.makeDir("x/Library/y/node_modules");
    home.makeDir("library/app/node_modules");
    fs::create_directory_symlink(home / "library", home / "linkedfolder"); // never followed

    const ProjectWalk::Result result = ProjectWalk::walk(home.path(), 0);
    EXPECT_EQ(projectsOf(result, home.path()), std::vector<std::string>{"library/app: node_modules"});
    EXPECT_EQ(result.gitFileDirectories, std::vector<fs::path>{home / "repo"});

    TempDir worktree;
    worktree.writeFile(".git", "gitdir: x\n");
    worktree.makeDir("app/node_modules");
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
    EXPECT_TRUE(result.failed);
}

TEST(ProjectWalk, AStopEndsTheWalk)
{
    TempDir home;
    home.makeDir("code/app/node_modules");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(ProjectWalk::walk(home.path(), 0, stop.get_token()).projects.empty());
    EXPECT_EQ(ProjectWalk::walk(home.path(), 0).projects.size(), 1u);
}

TEST(ProjectWalk, RootSpelledWithATrailingSlash)
{
    TempDir home;
    home.makeDir("code/app/node_modules");
    const ProjectWalk::Result result = ProjectWalk::walk(home.path().string() + "/", 0);
    ASSERT_EQ(result.projects.size(), 1u);
    EXPECT_EQ(result.projects[0].artifacts.size(), 1u);
}
