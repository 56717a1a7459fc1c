/*
 * Checks the live quarantine file system and its helpers against real folders, links and mounts.
 * Tests that mount something do so in a child process, whose callback returns an empty string on
 * success or a sentence saying what went wrong; the parent then skips or compares that text. The
 * permission tests set exact modes first and read them back after the call, so a refused grant
 * shows as an unchanged mode. The last tests cover path containment, error codes and names with a
 * NUL byte.
 */
#include "actions/ManifestFile.h"
#include "actions/QuarantineFileSystem.h"
#include "files/OwnerAccess.h"

#include "ForkedChild.h"
#include "platform/VolumeProbe.h"
#include "system/MountTable.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>

#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Reads the entry itself, not a link's target. The mask drops the file type and keeps the
// permission, set-id and sticky bits, so results compare directly with values such as 0755. If
// lstat fails, the zeroed struct yields 0 after the failure is recorded.
mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

void setMode(const fs::path& p, mode_t mode)
{
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

} // namespace

TEST(QuarantineFileSystem, VolumeRootsAreMountPointsIncludingBindMounts)
{
    const auto live = QuarantineFileSystem::live();
    EXPECT_TRUE(live.isVolumeRoot("/"));
    test::TempDir tmp;
    EXPECT_FALSE(live.isVolumeRoot(tmp.makeDir("plain")));
    EXPECT_TRUE(live.isVolumeRoot(tmp / "missing")); // what cannot be examined is protected

    const auto disk = tmp.makeDir("Volumes/Disk");
    const auto bound = tmp.makeDir("bound");
    // A failed expectation in a forked child would be recorded in the child's memory alone, so the
    // callback reports by returned text.
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount("none", disk.c_str(), "tmpfs", 0, nullptr) != 0)
                return "tmpfs mount failed";
            if (::mount(tmp.makeDir("plain/source").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            if (!live.isVolumeRoot(disk))
                return "a tmpfs mount point is not a volume root";
            // Source and target of the bind lie on one file system, so comparing device numbers
            // with the parent folder would not reveal this mount point.
            if (!live.isVolumeRoot(bound))
                return "a bind mount point is not a volume root";
            if (live.isVolumeRoot(tmp / "plain"))
                return "an ordinary folder is a volume root";
            return {};
        },
        true);
    // Skipping returns from the test, so the comparison below runs only for a child that could do
    // its work.
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantineFileSystem, AVolumeIsFoundAgainWhereverItIsMountedNow)
{
    test::TempDir tmp;
    const auto first = tmp.makeDir("mnt/first");
    const auto second = tmp.makeDir("mnt/second");
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            const auto live = QuarantineFileSystem::live();
            if (::mount("none", first.c_str(), "tmpfs", 0, nullptr) != 0)
                return "tmpfs mount failed";
            // Created after the mount, because the new tmpfs starts empty and hides what the
            // folder held. The file asked about next is never created: a location need not exist
            // to have a volume.
            fs::create_directories(first / "cache");
            const auto volume = live.volume(first / "cache" / "file");
            if (!volume)
                return "no volume for a location on the tmpfs";
            if (volume->mountPoint != first)
                return "wrong mount point " + volume->mountPoint.native();
            // 36 characters are 32 hex digits and four hyphens; comparing with the upper-case copy
            // rejects a lower-case letter.
            if (volume->uuid.size() != 36 || volume->uuid != volume->uuid.toUpper())
                return "not an upper-case UUID: " + volume->uuid.toStdString();
            const auto home = live.volume(tmp / "x");
            if (!home || home->uuid == volume->uuid)
                return "two file systems share a UUID";
            // An empty result also differs from a path, so this catches both a volume not found
            // and one found in the wrong place.
            if (live.mountPoint(volume->uuid) != first)
                return "the mounted volume was not found by its UUID";
            // MS_MOVE carries the same mounted file system to another folder, so its UUID must now
            // lead to the second folder, and an answer remembered from the lookup above would be
            // wrong.
            if (::mount(first.c_str(), second.c_str(), nullptr, MS_MOVE, nullptr) != 0)
                return "move mount failed";
            if (live.mountPoint(volume->uuid) != second)
                return "the volume was not found at its new mount point";
            if (::umount(second.c_str()) != 0)
                return "umount failed";
            if (live.mountPoint(volume->uuid))
                return "an unmounted volume was found";
            return {};
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantineFileSystem, AVolumeKeepsItsNameWhenPluggedInAgainUnderAnotherDeviceNumber)
{
    test::TempDir tmp;
    const auto stick = tmp.makeDir("media/STICK");
    const auto other = tmp.makeDir("media/OTHER");
    const auto links = tmp.makeDir("dev/disk/by-uuid");
    const auto nodes = tmp.makeDir("dev/nodes");
    // The temporary folder is passed as the root, so the by-uuid links are looked up under it and
    // not in the machine's own /dev; the assertion below confirms the path.
    PlatformLayout layout = PlatformLayout::forLinux(tmp / "home", tmp.path());
    ASSERT_EQ(layout.volumeUUIDLinks, links);

    const auto verdict = test::runInChild(
        [&]() -> std::string {
            // A stick's device node and its by-uuid link, as udev lays them out when it is plugged in.
            const auto plugIn = [&](const std::string& node) -> std::string {
                if (::mount("none", stick.c_str(), "tmpfs", 0, nullptr) != 0)
                    return "tmpfs mount failed";
                struct stat st {};
                if (::stat(stick.c_str(), &st) != 0)
                    return "could not read the stick";
                // The node carries the device number of the tmpfs just mounted. That ties the link
                // name to the mount: link to node, node to device number, device number to mounted
                // file system.
                if (::mknod((nodes / node).c_str(), S_IFBLK | 0600, st.st_dev) != 0)
                    return errno == EPERM ? "skip: device nodes may be made only in the machine's own user namespace"
                                          : "could not lay out the device node";
                // The old link must go first, since creating a symlink over an existing name
                // fails. On the first call there is nothing to remove, which is no error. The
                // relative target starts from the link's folder, so ../../nodes/sdb1 leads from
                // dev/disk/by-uuid to dev/nodes/sdb1.
                fs::remove(links / "1A2B-3C4D");
                fs::create_symlink("../../nodes/" + node, links / "1A2B-3C4D");
                return {};
            };
            // Built before any link exists and used across both mounts, so the links have to be
            // read when a volume is asked for, not once here.
            const auto live = QuarantineFileSystem::live(layout);
            if (auto failed = plugIn("sdb1"); !failed.empty())
                return failed;
            struct stat first {};
            ::stat(stick.c_str(), &first);
            const auto before = live.volume(stick / "file");
            if (!before)
                return "no volume for the stick";

            if (::umount(stick.c_str()) != 0)
                return "umount failed";
            // Another disk takes the freed device number; the stick comes back under a new one.
            if (::mount("none", other.c_str(), "tmpfs", 0, nullptr) != 0)
                return "second tmpfs mount failed";
            if (auto failed = plugIn("sdc1"); !failed.empty())
                return failed;
            struct stat second {};
            ::stat(stick.c_str(), &second);
            // With equal device numbers, a name tied to the number would pass as well, and the
            // checks below would prove nothing.
            if (second.st_dev == first.st_dev)
                return "the second mount has the same device number; nothing to show";
            const auto after = live.volume(stick / "file");
            if (!after || after->uuid != before->uuid)
                return "the stick changed its name when plugged in again";
            if (live.mountPoint(before->uuid) != stick)
                return "the stick was not found by its name";

            // A file system without a link keeps the name derived from its file-system id.
            const auto unlinked = live.volume(other / "file");
            // The sdb1 node still exists and may match this disk's number, but the only link now
            // points to sdc1, so the disk must not inherit the stick's name.
            if (!unlinked || unlinked->uuid == after->uuid || unlinked->uuid.size() != 36)
                return "a file system without a link has no name of its own";
            // Entries recorded under the name derived from the file-system id still find their volume.
            const auto table = MountTable::read();
            // An unreadable table or a missing mount gives a null pointer and then no derived
            // name, which the next check reports.
            const auto* mounted = table ? table->holding(stick) : nullptr;
            const auto derived = mounted ? VolumeProbe::derivedVolumeUUID(*mounted, stick) : std::nullopt;
            if (!derived || *derived == after->uuid)
                return "no derived name distinct from the file system's own";
            if (live.mountPoint(*derived) != stick)
                return "the stick was not found by its derived name";
            return {};
        },
        true);
    if (verdict.skipped || verdict.failure.starts_with("skip: "))
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantineFileSystem, GrantWriteOpensFoldersOfATreeStrictlyInsideTheRoot)
{
    test::TempDir tmp;
    const auto root = tmp.makeDir("root");
    const auto item = tmp.makeDir("root/day/entry/0-tree");
    const auto deep = tmp.makeDir("root/day/entry/0-tree/a/b");
    const auto file = tmp.writeFile("root/day/entry/0-tree/a/file");
    const auto outside = tmp.makeDir("outside/tree");
    fs::create_directory_symlink(outside, tmp / "root/day/entry/1-link");
    setMode(file, 0444);
    // The write bit goes only after everything inside is created, because an ordinary user cannot
    // add entries to a 0555 folder.
    for (const auto& p : {deep, item / "a", item, outside, root / "day"})
        setMode(p, 0555);

    const auto live = QuarantineFileSystem::live();
    // These four calls must change nothing, so they run before the one that should work. The day
    // folder is inside the root, yet its parent is the root itself, which is not deep enough.
    live.grantWrite(outside, root);                    // outside the root
    live.grantWrite(root / "day", root);               // directly in the root
    live.grantWrite(file, root);                       // a file
    live.grantWrite(tmp / "root/day/entry/1-link", root); // a link to a folder
    EXPECT_EQ(modeOf(outside), 0555u);
    EXPECT_EQ(modeOf(root / "day"), 0555u);
    EXPECT_EQ(modeOf(file), 0444u);

    live.grantWrite(item, root);
    // Only the owner's write bit is added: 0555 becomes 0755, with group and others as before.
    EXPECT_EQ(modeOf(item), 0755u);
    EXPECT_EQ(modeOf(item / "a"), 0755u);
    EXPECT_EQ(modeOf(deep), 0755u);
    EXPECT_EQ(modeOf(file), 0444u); // files keep their permissions
    EXPECT_EQ(modeOf(outside), 0555u);
    setMode(root / "day", 0755);
}

TEST(QuarantineFileSystem, GrantOwnerAccessNeverEntersAnotherMount)
{
    test::TempDir tmp;
    const auto tree = tmp.makeDir("tree");
    const auto inner = tmp.makeDir("tree/inner");
    const auto foreign = tmp.makeDir("foreign/locked");
    setMode(foreign, 0500);
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            // A bind mount of the same file system shares the device number: only the mount id tells.
            if (::mount(tmp.makeDir("foreign").c_str(), inner.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            struct stat st {};
            ::lstat(tree.c_str(), &st);
            grantOwnerAccess(tree, st.st_dev);
            return modeOf(inner / "locked") == 0500 ? "" : "the walk entered a bind mount";
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
    // Checked again from the parent by the folder's own path: the bind mount showed the same
    // folder, so a mode changed through it would have stayed on disk.
    EXPECT_EQ(modeOf(foreign), 0500u);
    setMode(foreign, 0755);
}

TEST(QuarantineFileSystem, GrantOwnerAccessWalksADeepTreeWithoutRecursion)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it lays out its tree inside read-only folders, which only root may write into";
    test::TempDir tmp;
    // Far deeper than a recursive walk should go, built one level at a time through descriptors.
    const int depth = 300;
    int fd = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::mkdirat(fd, "d", 0500), 0);
    int level = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    // Starts at 1 because the first folder is already made, giving 300 levels in all. Each child
    // is opened before its parent is closed, so at most two descriptors are held at a time.
    for (int i = 1; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(level, "d", 0500), 0);
        const int next = ::openat(level, "d", O_RDONLY | O_DIRECTORY);
        ::close(level);
        level = next;
    }
    ::close(level);

    struct stat st {};
    ASSERT_EQ(::lstat((tmp / "d").c_str(), &st), 0);
    grantOwnerAccess(tmp / "d", st.st_dev);
    // Every level the descriptor limit allowed was opened; the walk did not crash.
    EXPECT_EQ(modeOf(tmp / "d"), 0700u);
    // Sampled at the fourth level to show the walk went below the top; 0500 gains the owner's
    // write bit and becomes 0700.
    EXPECT_EQ(modeOf(tmp / "d/d/d/d"), 0700u);
}

TEST(QuarantineFileSystem, StrictlyInsideNeedsAParentBelowTheRoot)
{
    test::TempDir tmp;
    const auto root = tmp.makeDir("root");
    tmp.makeDir("root/day/entry");
    fs::create_directory_symlink(root, tmp / "root-link");
    EXPECT_TRUE(isStrictlyInside(root / "day/entry", root));
    EXPECT_TRUE(isStrictlyInside(tmp / "root-link/day/entry", root));
    // The last component may be missing, because its parent, root/day, exists and lies below the
    // root.
    EXPECT_TRUE(isStrictlyInside(root / "day/missing-item", root));
    EXPECT_FALSE(isStrictlyInside(root / "day", root));
    // By its text this path has root/day as parent, yet it names the root, so judging by the
    // parent alone would accept it.
    EXPECT_FALSE(isStrictlyInside(root / "day/..", root));
    EXPECT_FALSE(isStrictlyInside(tmp / "elsewhere/x", root));
    EXPECT_FALSE(isStrictlyInside(root / "day/entry", tmp / "missing-root"));
}

TEST(QuarantineFileSystem, PosixCodeFallsBackToEIO)
{
    EXPECT_EQ(posixCode(std::error_code(EEXIST, std::generic_category())), EEXIST);
    EXPECT_EQ(posixCode(std::error_code(ENOENT, std::system_category())), ENOENT);
    // The stream error's own value is 1, which read as an errno would be EPERM. Only codes from
    // the generic and system categories keep their number.
    EXPECT_EQ(posixCode(std::make_error_code(std::io_errc::stream)), EIO);
}

TEST(QuarantineFileSystem, AMoveWithANulByteFailsWithoutTouchingTheShorterPath)
{
    test::TempDir tmp;
    const auto kept = tmp.writeFile("kept", "x");
    // The explicit length 10 keeps the bytes after the NUL. Passed on as a C string, the path
    // would end at the NUL and name the kept file, which would then be moved.
    const auto withNul = fs::path(kept.native() + std::string("\0/../other", 10));
    const auto move = QuarantineFileSystem::live().move;

    const auto fromNul = move(withNul, tmp / "moved");
    ASSERT_FALSE(fromNul);
    EXPECT_EQ(fromNul.error().error, EINVAL);
    const auto toNul = move(tmp.writeFile("source"), fs::path((tmp / "target").native() + std::string("\0x", 2)));
    ASSERT_FALSE(toNul);
    EXPECT_EQ(toNul.error().error, EINVAL);

    // The manifest writer renames too, over a destination it may have to create folders for.
    const auto written = writeFileAtomically("{}", fs::path((tmp / "new/m.json").native() + std::string("\0x", 2)));
    // The refusal must come before any folder is created, as the missing "new" folder shows below.
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().error, EINVAL);

    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(tmp / "source"));
    EXPECT_FALSE(fs::exists(tmp / "moved"));
    EXPECT_FALSE(fs::exists(tmp / "target"));
    EXPECT_FALSE(fs::exists(tmp / "new"));
}
