/*
 * Checks that measuring folders and looking for git metadata give the same answer on a pool of
 * threads as without one, and that a stop ends both early. Each tree made by makeWideFolder holds
 * 300 files. A stopped measurement comes out too small, whereas a stopped search answers true.
 */
#include "files/WalkPool.h"
#include "sources/GitStatus.h"
#include "sources/WorktreeGitDir.h"
#include "sources/WorktreeOrphans.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Many folders of files, so that a walk on a pool hands some to other threads.
void makeWideFolder(const test::TempDir& dir, const fs::path& rel)
{
    for (int folder = 0; folder < 30; ++folder)
        for (int file = 0; file < 10; ++file)
            dir.writeFile(rel / ("d" + std::to_string(folder)) / ("f" + std::to_string(file)), std::string(5000, 'x'));
}

} // namespace

TEST(WorktreeMeasuring, IgnoredFilesAndUnlistedFoldersAreMeasuredOnTheScansThreadsAndEndWithItsStop)
{
    test::TempDir dir;
    makeWideFolder(dir, "worktree/target");
    makeWideFolder(dir, "repo/.claude/worktrees/stray");
    struct Case {
        const char* name;
        std::function<std::int64_t(const Measuring&)> bytes;
    };
    const std::vector<Case> cases{
        {"ignored files", [&](const Measuring& m) { return GitStatus::measureIgnored({dir / "worktree/target"}, m).allocatedBytes; }},
        {"unlisted worktree folder",
         [&](const Measuring& m) { return WorktreeOrphans::unregisteredFolderItem(dir / "repo/.claude/worktrees/stray", m).size; }},
    };
    WalkPool pool(WalkPool::Limits{4, 4});
    std::stop_source stopped;
    // The stop is asked for before any walk starts, so the outcome does not depend on timing.
    stopped.request_stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t alone = c.bytes({});
        // 30 folders of 10 files with 5,000 bytes each make 1,500,000 bytes; the space counted for
        // them may be larger.
        EXPECT_GE(alone, 300 * 5000);
        EXPECT_EQ(c.bytes(Measuring(std::stop_token(), &pool)), alone);
        EXPECT_LT(c.bytes(Measuring(stopped.get_token(), &pool)), alone);
    }
}

TEST(WorktreeMeasuring, LookingForGitMetadataUsesThePoolAndAStopLeavesItUnknown)
{
    test::TempDir dir;
    makeWideFolder(dir, "plain");
    makeWideFolder(dir, "nested");
    // The ".git" file sits deep in one of the thirty folders, so any thread may be the one to find
    // it.
    dir.writeFile("nested/d17/inner/.git", "gitdir: elsewhere\n");
    WalkPool pool(WalkPool::Limits{4, 4});
    std::stop_source stopped;
    stopped.request_stop();
    struct Case {
        const char* folder;
        bool holdsGit;
    };
    for (const Case& c : {Case{"plain", false}, Case{"nested", true}}) {
        SCOPED_TRACE(c.folder);
        const std::vector<fs::path> urls{dir / c.folder};
        EXPECT_EQ(WorktreeGitDir::containsGitMetadata(urls), c.holdsGit);
        // Threads share the work differently from run to run, so the search is repeated.
        for (int round = 0; round < 4; ++round)
            EXPECT_EQ(WorktreeGitDir::containsGitMetadata(urls, {}, &pool), c.holdsGit);
        // Not looked through: counted as holding one, so nothing is offered on a guess.
        EXPECT_TRUE(WorktreeGitDir::containsGitMetadata(urls, stopped.get_token(), &pool));
    }
}
