#include "platform/linux/MountedStartupVolumes.h"
#include "platform/ThisMachine.h"
#include "system/DiskAccounting.h"
#include "system/DiskSpaceReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

std::int64_t allocated(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return std::int64_t(st.st_blocks) * 512;
}

} // namespace

TEST(MountedStartupVolumes, SystemFoldersAndSwapFilesOnTheHomeFileSystem)
{
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path home = dir.makeDir("home/u");
    const auto tool = dir.writeFile("usr/bin/tool", std::string(10000, 't'));
    dir.writeFile("usr/local/bin/extra", std::string(20000, 'x'));
    const auto conf = dir.writeFile("etc/conf", std::string(5000, 'c'));
    dir.writeFile("boot/vmlinuz", std::string(3000, 'k'));
    fs::create_directory_symlink("usr/bin", root / "bin");
    const auto swapfile = dir.writeFile("swap file", std::string(8192, '\0'));
    dir.writeFile("other/swap", std::string(4096, '\0'));

    const std::string mountinfo = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                  "2 1 8:1 / " + (root / "boot").native() + " rw - ext4 /dev/sda1 rw\n"
                                  "3 1 8:17 / " + (root / "other").native() + " rw - ext4 /dev/sdb1 rw\n";
    const std::string swaps = "Filename Type Size Used Priority\n"
                              + (root / "swap\\040file").native() + " file 8 0 -2\n"
                              + (root / "other/swap").native() + " file 4 0 -3\n"
                              "/dev/sda3 partition 1024 0 -4\n";

    MountedStartupVolumes::Sources sources;
    sources.mounts = [&] { return std::optional<MountTable>(MountTable::parse(mountinfo)); };
    sources.swaps = [&] { return std::optional<std::string>(swaps); };
    const MountedStartupVolumes volumes(PlatformLayout::forLinux(home, root), home, &DiskAccounting::measureOnOwnVolume,
                                        sources);

    const auto listed = volumes.list({});
    ASSERT_TRUE(listed);
    // /usr without /usr/local (an applications root); /bin is a link and /boot another file system.
    const std::vector<StartupVolume> expected = {
        {QString::fromStdString((root / "usr").native()), StartupVolume::Part::operatingSystem, allocated(tool)},
        {QString::fromStdString((root / "etc").native()), StartupVolume::Part::operatingSystem, allocated(conf)},
        {QString::fromStdString((root / "swap file").native()), StartupVolume::Part::swap, allocated(swapfile)},
    };
    EXPECT_EQ(*listed, expected);

    // A system folder that could not be read whole says so, so the accounting is marked partial.
    const auto partlyUnreadable = [&](const fs::path& path, std::stop_token stop) {
        DirectoryStats stats = DiskAccounting::measureOnOwnVolume(path, stop);
        stats.partial = stats.partial || path == root / "etc";
        return stats;
    };
    const auto partlyListed = MountedStartupVolumes(PlatformLayout::forLinux(home, root), home, partlyUnreadable,
                                                    sources).list({});
    ASSERT_TRUE(partlyListed);
    std::vector<bool> flags;
    for (const auto& volume : *partlyListed)
        flags.push_back(volume.measuredPartially);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));

    MountedStartupVolumes::Sources unreadable;
    unreadable.mounts = [] { return std::optional<MountTable>(); };
    EXPECT_EQ(MountedStartupVolumes(PlatformLayout::forLinux(home, root), home, &DiskAccounting::measureOnOwnVolume,
                                    unreadable)
                  .list({}),
              std::nullopt);
}

// The whole accounting of this machine's disk through the live Linux layer: the mount table, swap list,
// statvfs and the walker are real; the largest system folders get a stand-in figure so the run stays quick.
TEST(LinuxDiskAccounting, AccountsForThisMachinesDisk)
{
    test::TempDir scratch;
    const fs::path home = scratch.makeDir("me");
    const fs::path documents = scratch.makeDir("me/Documents");
    scratch.writeFile("me/Documents/report.txt", std::string(50000, 'r'));

    constexpr std::int64_t standIn = 512LL * 1024 * 1024;
    const std::map<fs::path, std::int64_t> large = {
        {"/usr", 8 * standIn}, {"/usr/local", standIn}, {"/var", standIn}, {"/root", standIn}, {"/tmp", standIn}};
    std::mutex mutex;
    std::set<fs::path> walked;
    const DiskAccounting::Measure measure = [&](const fs::path& path, std::stop_token stop) {
        {
            std::lock_guard lock(mutex);
            walked.insert(path);
        }
        if (const auto found = large.find(path); found != large.end())
            return DirectoryStats{found->second, std::nullopt, false, false};
        return DiskAccounting::measureOnOwnVolume(path, stop);
    };

    const PlatformLayout layout = PlatformLayout::forLinux(home);
    DiskAccounting accounting = ThisMachine::diskAccounting(layout, home, nullptr, true, {});
    accounting.measure = measure;
    accounting.volumes = std::make_shared<MountedStartupVolumes>(layout, home, measure);

    const auto space = DiskSpaceReader::read(home);
    ASSERT_TRUE(space);
    const auto others = DiskAccounting::otherUserHomes(home, layout.usersFolder);
    const AccountingResult result = accounting.account(ScanReport{}, *space, others);

    EXPECT_EQ(result.total, space->total);
    EXPECT_EQ(result.used, space->total - space->availableForImportantUsage);
    EXPECT_EQ(result.notShownReasons, std::vector<NotShownReason>{NotShownReason::overheadAndCopies});
    // The system part holds /usr less /usr/local, and /etc; the user's files hold the document.
    EXPECT_GT(result.macOS, 7 * standIn);
    EXPECT_GE(result.yourFiles, 50000);
    EXPECT_GE(result.apps, standIn); // /usr/local
    EXPECT_TRUE(walked.contains("/opt"));
    EXPECT_TRUE(walked.contains(documents));
    EXPECT_TRUE(walked.contains("/etc"));

    std::int64_t labelled = result.quarantine;
    for (const auto& [bucket, bytes] : result.buckets)
        labelled += bytes;
    const std::int64_t parts = result.macOS + result.apps + result.yourFiles;
    if (parts <= result.used) {
        // Every used byte is in a part or a bucket, except what the overcount says was counted twice.
        EXPECT_EQ(parts + labelled - result.overcount, result.used);
        EXPECT_EQ(result.systemData, result.used - parts);
    } else {
        // The parts alone exceed the used space: nothing is left for system data and the overcount
        // covers every byte the ledger labelled.
        EXPECT_EQ(result.systemData, 0);
        EXPECT_EQ(result.overcount, labelled);
    }
}
