/*
 * Checks how mount table text becomes entries, and how those entries answer which mount holds a
 * path, whether two mounts share a file system and which volume a path is on. Swap list parsing
 * and the arithmetic and naming behind file system statistics are checked beside them. Fixed text,
 * from literals or a recorded fixture, gives exact results on any machine, while the tests that
 * read the live system assert only broad facts. Parsing decodes escapes in mount points but leaves
 * the super options as written, because `mountOptions` has to split them before it decodes.
 */
#include "platform/linux/MountedStartupVolumes.h"
#include "system/FileSystemStats.h"
#include "system/MountTable.h"
#include "system/VolumeLocator.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace sorvaline;

namespace {

// Returns the whole fixture as text. A file that can't be opened gives an empty string rather than
// an error, so it shows up as a failed check in the calling test.
std::string fixtureText(const char* name)
{
    std::ifstream in(std::string(SORVALINE_FIXTURES_DIR "/system/") + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(MountTable, ParsesTheRecordedMountInfo)
{
    const auto table = MountTable::parse(fixtureText("mountinfo-desktop.txt"));
    // Asserted rather than expected, because the checks below index entries up to 11.
    ASSERT_EQ(table.entries().size(), 12u); // the line without the mountinfo shape is passed over

    const auto& root = table.entries()[4];
    EXPECT_EQ(root.mountID, 27);
    EXPECT_EQ(root.parentID, 1);
    // The device number 0:26 names no disk here; the disk is seen only in the source field, which
    // is why both are kept.
    EXPECT_EQ(root.major, 0u);
    EXPECT_EQ(root.minor, 26u);
    EXPECT_EQ(root.root, "/@");
    EXPECT_EQ(root.mountPoint, "/");
    EXPECT_EQ(root.fileSystemType, "btrfs");
    EXPECT_EQ(root.source, "/dev/nvme0n1p3");
    EXPECT_EQ(root.superOptions, "rw,ssd,space_cache=v2,subvolid=256,subvol=/@");

    // Escaped space, backslash and tab in mount points; optional tagged fields before the separator.
    EXPECT_EQ(table.entries()[10].mountPoint, "/media/alice/My Disk");
    EXPECT_EQ(table.entries()[10].source, "/dev/sdb1");
    EXPECT_EQ(table.entries()[11].mountPoint, "/srv/back\\slash\ttab");
    EXPECT_EQ(table.entries()[11].fileSystemType, "btrfs");
}

TEST(MountTable, HoldingIsTheLongestMountPointPrefix)
{
    const auto table = MountTable::parse(fixtureText("mountinfo-desktop.txt"));
    // A prefix counts only when it ends at a path component: `/homework` begins with the letters
    // of `/home` but belongs to `/`. Likewise `/media/alice/My` is only the start of a mount
    // point's name, not a path inside it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/alice/Documents", "/home"},
        {"/homework", "/"},
        {"/boot/efi/EFI", "/boot/efi"},
        {"/boot/vmlinuz", "/boot"},
        {"/media/alice/My Disk/photo.jpg", "/media/alice/My Disk"},
        {"/media/alice/My", "/"},
        {"/", "/"},
    };
    for (const auto& [path, mount] : cases) {
        const auto* entry = table.holding(path);
        ASSERT_NE(entry, nullptr) << path;
        EXPECT_EQ(entry->mountPoint, mount) << path;
    }
    // With no entries there is not even a root mount to fall back on, so the lookup gives null.
    EXPECT_EQ(MountTable::parse("").holding("/x"), nullptr);
}

TEST(MountTable, LaterMountOnTheSamePointHidesTheEarlier)
{
    // Both mount points are equally long, so length can't decide between them and the order of the
    // lines must.
    const auto table = MountTable::parse("30 1 8:1 / /data rw - ext4 /dev/sda1 rw\n"
                                         "31 1 8:2 / /data rw - ext4 /dev/sdb1 rw\n");
    EXPECT_EQ(table.holding("/data/x")->source, "/dev/sdb1");
}

TEST(MountTable, DecodesOnlyThreeDigitOctalEscapes)
{
    // Octal 040 is 4 * 8 = 32, a space. Two digits, a letter after the backslash, or a backslash
    // at the very end are kept as they stand.
    EXPECT_EQ(decodeMountField("a\\040b"), "a b");
    EXPECT_EQ(decodeMountField("a\\04"), "a\\04");
    EXPECT_EQ(decodeMountField("a\\x40"), "a\\x40");
    EXPECT_EQ(decodeMountField("tail\\"), "tail\\");
}

// The kernel writes a comma, equals sign, blank or backslash inside an option's name or value as an octal
// escape: only its own commas part options, only the first equals sign parts a value from its name.
TEST(MountTable, OptionsAreSplitAtTheKernelsCommasAndDecoded)
{
    using Options = std::vector<MountOption>;
    struct Row {
        const char* what;
        const char* options;
        Options parts;
    };
    // Splitting has to come before decoding. `a\075b=c\075d` is parted at its one raw equals sign
    // into `a\075b` and `c\075d`, which then decode to `a=b` and `c=d`; decoded first, it would
    // read `a=b=c=d` and be parted after the first `a`. The same order keeps the comma of
    // `/l\054a` inside its value.
    const Row rows[] = {
        {"flags and values", "rw,hidepid=2,gid=27", {{"rw", {}}, {"hidepid", "2"}, {"gid", "27"}}},
        {"an escaped comma stays in its value", "lowerdir=/l\\054a,upperdir=/u", {{"lowerdir", "/l,a"}, {"upperdir", "/u"}}},
        {"an escaped backslash and blank", "upperdir=/u\\134\\134x\\040y", {{"upperdir", "/u\\\\x y"}}},
        {"an escaped equals sign in a name and a value", "a\\075b=c\\075d", {{"a=b", "c=d"}}},
        {"a raw equals sign past the first stays in the value", "k=v=w", {{"k", "v=w"}}},
        {"an empty value is a value", "hidepid=", {{"hidepid", ""}}},
        {"empty options between and after commas are none", ",ro,,size=1k,", {{"ro", {}}, {"size", "1k"}}},
        {"nothing", "", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(mountOptions(row.options), row.parts) << row.what;
}

// The kernel writes one space between fields: a mount whose source is "" (mount(2) takes it) leaves an
// empty field, with or without the tagged fields of a shared mount.
TEST(MountTable, FieldsAreSplitAtSingleSpacesSoAnEmptySourceStaysAField)
{
    struct Row {
        const char* line;
        const char* type;
        const char* options;
    };
    // The two spaces after `overlay` enclose an empty source. If runs of spaces were taken as one,
    // `ro,lowerdir=...` would move into the source's place and the options would be missing. The
    // tagged fields vary from none to two, so the fields after them can be found only from the
    // lone `-`.
    const Row rows[] = {
        {"73 46 0:42 / /w/merged rw,relatime - overlay  ro,lowerdir=l\\134:b:lx", "overlay", "ro,lowerdir=l\\134:b:lx"},
        {"74 46 0:43 / /w/tree/tm rw,relatime shared:9 - tmpfs  rw,inode64", "tmpfs", "rw,inode64"},
        {"75 46 0:44 / /w/x rw master:3 shared:9 - tmpfs  rw", "tmpfs", "rw"},
        {"76 46 0:45 / /w/y rw - tmpfs tmpfs rw", "tmpfs", "rw"},
    };
    for (const auto& row : rows) {
        const auto table = MountTable::parse(row.line);
        ASSERT_EQ(table.entries().size(), 1u) << row.line;
        const auto& entry = table.entries().front();
        EXPECT_EQ(entry.fileSystemType, row.type) << row.line;
        // The expected source is derived from the line: only the last row ends in ` tmpfs rw` with
        // single spaces, so the others must give an empty source.
        EXPECT_EQ(entry.source, std::string_view(row.line).ends_with(" tmpfs rw") ? "tmpfs" : "") << row.line;
        EXPECT_EQ(entry.superOptions, row.options) << row.line;
        EXPECT_TRUE(entry.mountPoint.native().starts_with("/w/")) << row.line;
    }
    // Not the kernel's shape: a field missing or one too many after the separator, a blank before it.
    for (const char* line : {"77 46 0:46 / /w/z rw - tmpfs rw", "78 46 0:47 / /w/z rw - tmpfs tmpfs rw extra",
                             "79 46 0:48 / /w/z  rw - tmpfs tmpfs rw", "80 46 0:49 / /w/z rw -  tmpfs rw"})
        EXPECT_TRUE(MountTable::parse(line).entries().empty()) << line;
}

TEST(MountTable, MountsShareAFileSystemByDeviceOrByDeviceNodeSource)
{
    // Entries are indexed from zero below, so the pair 2, 3 means the lines numbered 3 and 4.
    // Those two differ in device number, 0:41 and 0:42, and are matched by their common source
    // `/dev/sdb1`.
    const MountTable table = MountTable::parse("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                               "2 1 8:2 /srv/data /data rw - ext4 /dev/sda2 rw\n"
                                               "3 1 0:41 /@home /home rw - btrfs /dev/sdb1 rw\n"
                                               "4 1 0:42 /@ /sys/root rw - btrfs /dev/sdb1 rw\n"
                                               "5 1 0:30 / /tmp rw - tmpfs tmpfs rw\n"
                                               "6 1 0:31 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                                               "7 1 8:17 / /mnt/usb rw - vfat /dev/sdc1 rw\n");
    const auto& e = table.entries();
    ASSERT_EQ(e.size(), 7u);
    struct Case {
        std::size_t a, b;
        bool same;
    };
    const Case cases[] = {
        {0, 1, true},  // a bind mount of a folder of the disk
        {2, 3, true},  // two subvolumes of one btrfs disk
        {4, 5, false}, // two tmpfs mounts: "tmpfs" names no device
        {0, 4, false},
        {0, 6, false},
        {2, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountTable::sameFileSystem(e[c.a], e[c.b]), c.same) << c.a << " " << c.b;
}

TEST(MountTable, ReadsThisProcessTable)
{
    const auto table = MountTable::read();
    ASSERT_TRUE(table);
    ASSERT_NE(table->holding("/"), nullptr);
    // A table that can't be read is `nullopt`, which keeps it apart from one that was read and has
    // no entries.
    EXPECT_EQ(MountTable::read("/nonexistent/mountinfo"), std::nullopt);
}

TEST(MountedStartupVolumes, SwapFilesFromProcSwaps)
{
    // Only the rows of type `file` are wanted: the partition takes no space inside a mounted file
    // system. Names carry the same octal escapes as mount points, so `\040` comes back as a space.
    const std::string swaps = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                              "/swapfile                               file\t\t2097148\t\t0\t\t-2\n"
                              "/dev/nvme0n1p4                          partition\t8388604\t\t0\t\t-3\n"
                              "/var/swap\\040file                       file\t\t1024\t\t0\t\t-4\n";
    EXPECT_EQ(MountedStartupVolumes::swapFiles(swaps),
              (std::vector<std::filesystem::path>{"/swapfile", "/var/swap file"}));
    EXPECT_TRUE(MountedStartupVolumes::swapFiles("Filename Type Size Used Priority\n").empty());
}

TEST(VolumeLocator, VolumeOfAPathIsItsMountPoint)
{
    test::TempDir dir;
    const auto file = dir.writeFile("a/b.txt", "x");
    // Nothing is really mounted: the table merely claims that folder `a` is a mount point. The
    // file has to exist all the same, since the path is resolved on disk before it is looked up.
    const auto table = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                         "2 1 8:2 / " + dir.path().native() + "/a rw - ext4 /dev/sdb1 rw\n");
    EXPECT_EQ(VolumeLocator::volumeURL(file, table), dir.path() / "a");
    EXPECT_EQ(VolumeLocator::volumeURL(dir.path(), table), std::filesystem::path("/"));

    // A missing path gives the platform's error, not the locator's.
    const auto missing = VolumeLocator::volumeURL(dir / "missing", table);
    ASSERT_FALSE(missing);
    ASSERT_TRUE(std::holds_alternative<SystemCallError>(missing.error()));
    EXPECT_EQ(std::get<SystemCallError>(missing.error()), (SystemCallError{"realpath", ENOENT}));

    // Here the path resolves but an empty table holds no mount for it, so the error is the
    // locator's own kind and not a failed system call.
    const auto unknown = VolumeLocator::volumeURL(file, MountTable{});
    ASSERT_FALSE(unknown);
    const auto* error = std::get_if<VolumeLocatorError>(&unknown.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->description(), QStringLiteral("Could not determine the volume for ")
                                        + QString::fromStdString(file.native()) + QStringLiteral("."));

    // The live table: this test's folder lies on some mounted volume.
    const auto live = VolumeLocator::volumeURL(file);
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->is_absolute());
}

TEST(FileSystemStats, UsedBytesOfBlocks)
{
    // (100 - 40) * 4096 is 245760. More free blocks than total gives 0 instead of wrapping around,
    // and results beyond the signed range stop at `INT64_MAX`. The last case multiplies by 1, so
    // there the conversion to signed needs the limit, not the multiplication.
    EXPECT_EQ(usedBytesOfBlocks(100, 40, 4096), 60 * 4096);
    EXPECT_EQ(usedBytesOfBlocks(40, 100, 4096), 0);
    EXPECT_EQ(usedBytesOfBlocks(UINT64_MAX, 0, 4096), INT64_MAX);
    EXPECT_EQ(usedBytesOfBlocks(std::uint64_t(INT64_MAX) + 1, 0, 1), INT64_MAX);
}

TEST(FileSystemStats, DeviceNameOfMountSource)
{
    // The `/dev/` prefix is dropped, and an empty remainder is no name. A source outside `/dev/`,
    // such as a network share, is returned whole.
    EXPECT_EQ(deviceNameOfMountSource("/dev/disk3s5"), "disk3s5");
    EXPECT_EQ(deviceNameOfMountSource("/dev/"), std::nullopt);
    EXPECT_EQ(deviceNameOfMountSource(""), std::nullopt);
    EXPECT_EQ(deviceNameOfMountSource("//alice@nas/share"), "//alice@nas/share");
}

TEST(FileSystemStats, LiveAnswersForTheRootFileSystem)
{
    const auto used = statfsUsedBytes("/");
    ASSERT_TRUE(used);
    EXPECT_GT(*used, 0);
    EXPECT_TRUE(statfsMountSource("/"));
    EXPECT_EQ(statfsUsedBytes("/nonexistent/path"), std::nullopt);
}
