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

// A disk may mount anywhere the system's tables name. A missing worktree below such a mount point that is
// not mounted now lies on a disk that is not connected; a missing one whose folder is an empty one that
// no table names may lie on a disk mounted by hand, so it is not known to be gone.
TEST_F(WorktreeOrphansTest, StaleRecordsBelowAMountPointThatIsNotMountedAreKept)
{
    const auto repo = temp_.makeDir("home/repo");
    temp_.writeFile("home/repo/file", "x");
    const auto data = temp_.makeDir("home/my data");
    const auto srv = temp_.makeDir("srv");
    const auto handMounted = temp_.makeDir("home/by-hand");
    std::filesystem::create_directories(root_ / "etc/systemd/system");
    // Spaces in fstab are octal escapes; a comment and swap name no mount point.
    temp_.writeFile("root/etc/fstab", "# <fs> <dir> <type>\nUUID=1 / ext4 defaults 0 1\nUUID=2 "
                                      + (temp_.path() / "home/my\\040data").native() + " ext4 noauto 0 2\n/swapfile none swap sw 0 0\n");
    temp_.writeFile("root/etc/systemd/system/srv.mount", "[Unit]\nDescription=x\n\n[Mount]\nWhat=/dev/sdz1\nWhere=" + srv.native() + "\n");
    const auto entry = [](const std::filesystem::path& path) {
        WorktreeEntry e;
        e.path = path;
        e.branch = QStringLiteral("x");
        e.isPrunable = true;
        return e;
    };
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::optional<QString> note;
    };
    const std::vector<Case> cases = {
        {"below an fstab mount point", data / "wt", Copy::listedWorktreeDiskNot()},
        {"deeper below it", data / "code/wt", Copy::listedWorktreeDiskNot()},
        {"below a mount unit's point", srv / "wt", Copy::listedWorktreeDiskNot()},
        {"in an empty folder no table names", handMounted / "wt", Copy::listedWorktreeDiskUnknown()},
        {"beside other files on a connected disk", repo.parent_path() / "gone", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorktreeOrphans::staleRecordNote({entry(c.path)}, repo, {}, linux_), c.note) << c.name;

    // The orphan search asks the same tables: a git directory below the unmounted point is not gone.
    const auto folder = gitFileFolder("wt-elsewhere", data / "repo/.git/worktrees/a");
    EXPECT_EQ(WorktreeOrphans::judge(folder, linux_), WorktreeOrphans::Verdict::linked);

    // A table that is there but cannot be read proves nothing.
    PlatformLayout unreadable = linux_;
    unreadable.fileSystemTables = {root_ / "etc"};
    EXPECT_EQ(WorktreeOrphans::staleRecordNote({entry(repo.parent_path() / "gone")}, repo, {}, unreadable),
              Copy::listedWorktreeDiskUnknown());
    EXPECT_EQ(WorktreeOrphans::judge(gitFileFolder("wt-unknown", temp_.path() / "home/gone/.git/worktrees/b"), unreadable),
              WorktreeOrphans::Verdict::undecided);
}

} // namespace
