/*
 * Checks how a path is classified without following links, how a folder's visible entries are
 * listed, and when a path counts as lying on a volume that is not mounted. The files and folders
 * are real ones in a temporary directory, while stat errors are injected for one exact path
 * through a MeasureFaults scope that lasts until the test ends. The volume tests mostly hand
 * PlatformLayout a temporary root, so that mount folders can be created beneath it.
 */
#include "sources/EntryKind.h"
#include "sources/PathState.h"
#include "system/MeasureFaults.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace sorvaline {
namespace {

namespace fs = std::filesystem;

// Makes stat fail with the given errno for one path only; 0 means no fault, so other paths keep
// their real result. Paths are compared as spelled, so the caller must pass the form the code
// under test will use.
MeasureFaults statFails(fs::path path, int error)
{
    return MeasureFaults{.openDirectory = {},
                         .statEntry = [path, error](const fs::path& p, struct stat&) { return p == path ? error : 0; }};
}

TEST(EntryKind, TellsKindsApartWithoutFollowingLinks)
{
    test::TempDir dir;
    dir.writeFile("file");
    dir.makeDir("folder");
    fs::create_directory_symlink(dir / "folder", dir / "linkToFolder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    // The dangling link still exists, because the link itself is examined and not its target. A
    // pipe counts as a file, since it is neither a folder nor a link. "file/below" has a file
    // where a folder is needed and is treated as missing, not as an error.
    const struct {
        const char* name;
        EntryKind kind;
        PathState state;
    } cases[] = {
        {"file", EntryKind::file, PathState::exists},
        {"folder", EntryKind::directory, PathState::exists},
        {"linkToFolder", EntryKind::symlink, PathState::exists},
        {"dangling", EntryKind::symlink, PathState::exists},
        {"pipe", EntryKind::file, PathState::exists},
        {"missing", EntryKind::missing, PathState::missing},
        {"file/below", EntryKind::missing, PathState::missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entryKind(dir / c.name), c.kind) << c.name;
        EXPECT_EQ(pathState(dir / c.name), c.state) << c.name;
    }
}

TEST(EntryKind, AnUnsearchableParentIsMissingButUnreadable)
{
    test::TempDir dir;
    const fs::path inside = dir.writeFile("closed/inside");
    // entryKind folds the refusal into missing, while pathState keeps it apart as unreadable. Code
    // that must not mistake a refused path for a deleted one needs pathState.
    const MeasureFaults::Scope faults(statFails(inside, EACCES));
    EXPECT_EQ(entryKind(inside), EntryKind::missing);
    EXPECT_EQ(pathState(inside), PathState::unreadable);
}

TEST(VisibleEntries, SortedFilesAndFoldersOnly)
{
    test::TempDir dir;
    dir.writeFile("list/a");
    dir.makeDir("list/B");
    dir.writeFile("list/.hidden");
    dir.writeFile("list/gone");
    fs::create_symlink(dir / "list" / "a", dir / "list" / "link");
    dir.writeFile("hiddenOnly/.one");
    // The entry is really in the folder, but its stat fails. It is dropped from the listing
    // without setting the flag.
    const MeasureFaults::Scope faults(statFails(dir / "list" / "gone", EIO));

    // "B" comes before "a" because uppercase letters have lower codes. The flag marks a path that
    // is there but cannot be listed, such as the file "list/a" below; a missing folder is simply
    // empty.
    EXPECT_EQ(visibleEntries(dir / "list"),
              (VisibleEntries{{{"B", EntryKind::directory}, {"a", EntryKind::file}}, false}));
    EXPECT_EQ(visibleEntries(dir / "hiddenOnly"), (VisibleEntries{{}, false}));
    EXPECT_EQ(visibleEntries(dir / "missing"), (VisibleEntries{{}, false}));
    EXPECT_EQ(visibleEntries(dir / "list" / "a"), (VisibleEntries{{}, true}));
}

TEST(VisibleEntries, NamesSortByTheirComposedForm)
{
    test::TempDir dir;
    dir.writeFile("list/f");
    // As raw bytes this name starts with e and would sort before "f". Composed, it is U+00E9,
    // which sorts after "f" (U+0066). The returned name keeps its original bytes, so it still
    // opens the file.
    dir.writeFile("list/e\xCC\x81"); // e with a combining acute accent, é once composed
    dir.writeFile("list/d");
    const VisibleEntries listed = visibleEntries(dir / "list");
    ASSERT_EQ(listed.entries.size(), 3u);
    EXPECT_EQ(listed.entries[0].name, "d");
    EXPECT_EQ(listed.entries[1].name, "f");
    EXPECT_EQ(listed.entries[2].name, "e\xCC\x81");
}

TEST(DisconnectedVolume, MacOSLooksAtTheMountPointUnderVolumes)
{
    test::TempDir root;
    root.makeDir("Volumes/Here");
    const PlatformLayout mac = PlatformLayout::forMacOS(root / "Users/me", root.path());
    const fs::path volumes = root / "Volumes";

    EXPECT_FALSE(isOnDisconnectedVolume(volumes, mac));
    // Only the mount point "Here" exists; repo/wt was not created. A folder missing from a mounted
    // volume does not make the volume disconnected.
    EXPECT_FALSE(isOnDisconnectedVolume(volumes / "Here" / "repo" / "wt", mac));
    EXPECT_TRUE(isOnDisconnectedVolume(volumes / "Gone" / "repo", mac));
    EXPECT_TRUE(isOnDisconnectedVolume(volumes / "Gone", mac));
    EXPECT_FALSE(isOnDisconnectedVolume(root / "Users/me/repo", mac));

    // A mount point that cannot be examined is treated as disconnected, even though its folder
    // exists.
    const MeasureFaults::Scope faults(statFails(volumes / "Here", EACCES));
    EXPECT_TRUE(isOnDisconnectedVolume(volumes / "Here" / "repo", mac));
}

TEST(DisconnectedVolume, EmptyPiecesAndRelativeFormsAreJudgedAlike)
{
    // This layout has no temporary root, so the real /Volumes is consulted and the disk name must
    // be one that is not mounted. A missing leading slash and doubled slashes make no difference,
    // but a folder called Volumes deeper in the path is not a mount folder.
    const PlatformLayout mac = PlatformLayout::forMacOS("/Users/me");
    EXPECT_TRUE(isOnDisconnectedVolume("Volumes/SorvalineNoSuchDisk/x", mac));
    EXPECT_TRUE(isOnDisconnectedVolume("//Volumes//SorvalineNoSuchDisk//x", mac));
    EXPECT_FALSE(isOnDisconnectedVolume("/Volumes", mac));
    EXPECT_FALSE(isOnDisconnectedVolume("/Users/me/Volumes/SorvalineNoSuchDisk", mac));
}

TEST(DisconnectedVolume, LinuxLooksThroughThePerUserFolder)
{
    test::TempDir root;
    // Under media the mount point sits one level below a user's folder, as in media/me/USB, while
    // under mnt it is the direct child. That is why mnt/Gone alone is enough to be judged
    // disconnected.
    root.makeDir("media/me/USB");
    root.makeDir("mnt");
    const PlatformLayout linux_ = PlatformLayout::forLinux(root / "home/me", root.path());

    EXPECT_FALSE(isOnDisconnectedVolume(root / "media/me/USB/repo", linux_));
    EXPECT_TRUE(isOnDisconnectedVolume(root / "media/me/Gone/repo", linux_));
    EXPECT_TRUE(isOnDisconnectedVolume(root / "media/other/Disk/repo", linux_));
    EXPECT_TRUE(isOnDisconnectedVolume(root / "mnt/Gone/repo", linux_));
    EXPECT_FALSE(isOnDisconnectedVolume(root / "home/me/repo", linux_));
}

} // namespace
} // namespace sorvaline
