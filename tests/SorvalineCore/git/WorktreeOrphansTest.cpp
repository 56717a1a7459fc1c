#include "TempDir.h"

#include "sources/WorktreeOrphans.h"
#include "texts/CopyAgentSources.h"

#include <gtest/gtest.h>

using namespace sorvaline;

namespace {

class WorktreeOrphansTest : public ::testing::Test {
protected:
    // A folder whose ".git" file names `gitDir`.
    std::filesystem::path gitFileFolder(const std::string& name, const std::filesystem::path& gitDir)
    {
        const auto folder = temp_.makeDir("home/" + name);
        temp_.writeFile("home/" + name + "/.git", "gitdir: " + gitDir.native() + "\n");
        return folder;
    }

    test::TempDir temp_;
    std::filesystem::path root_ = temp_.makeDir("root");
    PlatformLayout linux_ = PlatformLayout::forLinux(temp_.path() / "home", root_);
    PlatformLayout mac_ = PlatformLayout::forMacOS(temp_.path() / "home", root_);
};

TEST_F(WorktreeOrphansTest, AGitDirectoryOnAnUnpluggedDiskIsNeverAnOrphan)
{
    std::filesystem::create_directories(root_ / "media/alice");
    std::filesystem::create_directories(root_ / "run/media/alice");
    std::filesystem::create_directories(root_ / "mnt");
    std::filesystem::create_directories(root_ / "media/alice/Plugged/repo/.git/worktrees");
    struct Case {
        const char* gitDir;
        const PlatformLayout* layout;
        WorktreeOrphans::Verdict verdict;
    };
    using V = WorktreeOrphans::Verdict;
    const std::vector<Case> cases = {
        {"media/alice/Backup/repo/.git/worktrees/a", &linux_, V::linked},
        {"run/media/alice/Backup/repo/.git/worktrees/a", &linux_, V::linked},
        {"mnt/Backup/repo/.git/worktrees/a", &linux_, V::linked},
        {"Volumes/Backup/repo/.git/worktrees/a", &mac_, V::linked},
        // The disk is there and the git directory is not: the repository really is gone.
        {"media/alice/Plugged/repo/.git/worktrees/a", &linux_, V::orphan},
        {"home/deleted/.git/worktrees/a", &linux_, V::orphan},
        // A Linux mount folder means nothing on the Mac.
        {"mnt/Backup/repo/.git/worktrees/a", &mac_, V::orphan},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gitDir);
        const auto folder = gitFileFolder("wt" + std::to_string(++n), root_ / c.gitDir);
        EXPECT_EQ(WorktreeOrphans::judge(folder, *c.layout), c.verdict);
    }
}

TEST_F(WorktreeOrphansTest, AFolderThatCannotBeJudgedMakesTheSearchUndecided)
{
    const auto orphan = gitFileFolder("orphan", temp_.path() / "gone/.git/worktrees/orphan");
    const auto noLine = temp_.makeDir("home/noline");
    temp_.writeFile("home/noline/.git", "not a gitdir line\n");
    const auto found = WorktreeOrphans::find({orphan, noLine}, false, linux_);
    EXPECT_EQ(found.orphans, std::vector<std::filesystem::path>{orphan});
    EXPECT_TRUE(found.undecided);
    EXPECT_TRUE(WorktreeOrphans::find({}, true, linux_).undecided);
    EXPECT_FALSE(WorktreeOrphans::find({orphan}, false, linux_).undecided);
}

TEST_F(WorktreeOrphansTest, StaleRecordNotes)
{
    std::filesystem::create_directories(root_ / "media/alice");
    const auto repo = temp_.makeDir("home/repo");
    const auto entry = [](const std::filesystem::path& path, std::optional<QString> branch) {
        WorktreeEntry e;
        e.path = path;
        e.branch = std::move(branch);
        e.isPrunable = true;
        return e;
    };
    const auto gone = entry(temp_.path() / "home/gone", QStringLiteral("x"));
    const auto unplugged = entry(root_ / "media/alice/Disk/wt", QStringLiteral("y"));
    const auto detached = entry(temp_.path() / "home/detached", std::nullopt);

    EXPECT_EQ(WorktreeOrphans::staleRecordNote({gone}, repo, {}, linux_), std::nullopt);
    EXPECT_EQ(WorktreeOrphans::staleRecordNote({gone, unplugged}, repo, {}, linux_), Copy::listedWorktreeDiskNot());
    EXPECT_EQ(WorktreeOrphans::staleRecordNote({unplugged, detached}, repo, {}, linux_), Copy::listedWorktreeNoBranch());

    // A folder found elsewhere still points at the stale record: it was moved.
    temp_.makeDir("home/repo/.git/worktrees/gone");
    temp_.writeFile("home/repo/.git/worktrees/gone/gitdir", (temp_.path() / "home/gone/.git").native() + "\n");
    const auto moved = temp_.makeDir("home/moved");
    temp_.writeFile("home/moved/.git", "gitdir: " + (repo / ".git/worktrees/gone").native() + "\n");
    EXPECT_EQ(WorktreeOrphans::staleRecordNote({gone, detached, unplugged}, repo, {moved}, linux_),
              Copy::listedWorktreeFolderMoved());
}

} // namespace
