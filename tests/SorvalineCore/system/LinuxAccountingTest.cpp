#include "platform/linux/MountedStartupVolumes.h"
#include "platform/ThisMachine.h"
#include "system/DiskAccounting.h"
#include "system/DiskSpaceReader.h"

#include "ForkedChild.h"
#include "StatusReads.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

std::int64_t allocated(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return std::int64_t(st.st_blocks) * 512;
}

void openToEveryone(const fs::path& folder)
{
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                | fs::perms::others_read | fs::perms::others_exec);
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
// statvfs and the walker are real; the largest system folders get a stand-in figure so the run stays quick,
// and so do the folders whose readability depends on who else uses the machine (system data, which other
// users' containers fill, and the other users' homes, which stand in as one readable home of the test's).
TEST(LinuxDiskAccounting, AccountsForThisMachinesDisk)
{
    test::TempDir scratch;
    const fs::path home = scratch.makeDir("me");
    const fs::path documents = scratch.makeDir("me/Documents");
    scratch.writeFile("me/Documents/report.txt", std::string(50000, 'r'));
    const fs::path friendsHome = scratch.makeDir("friend");
    scratch.writeFile("friend/notes.txt", std::string(20000, 'f'));

    constexpr std::int64_t standIn = 512LL * 1024 * 1024;
    const std::map<fs::path, std::int64_t> large = {{"/usr", 8 * standIn}, {"/usr/local", standIn}, {"/var", standIn},
                                                    {"/root", standIn},    {"/tmp", standIn},       {"/srv", standIn}};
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
    const AccountingResult result = accounting.account(ScanReport{}, *space, {friendsHome});

    EXPECT_EQ(result.total, space->total);
    EXPECT_EQ(result.used, space->total - space->availableForImportantUsage);
    // An ext file system keeps blocks for the administrator (tmpfs none): named when there are any.
    EXPECT_EQ(result.reserved, space->reserved);
    EXPECT_EQ(result.notShownReasons,
              space->reserved > 0
                  ? (std::vector<NotShownReason>{NotShownReason::fileSystemReserve, NotShownReason::overheadAndCopies})
                  : std::vector<NotShownReason>{NotShownReason::overheadAndCopies});
    // The system part holds /usr less /usr/local, and /etc; the user's files hold the document.
    EXPECT_GT(result.macOS, 7 * standIn);
    EXPECT_GE(result.yourFiles, 50000 + 20000);
    EXPECT_GE(result.apps, standIn); // /usr/local
    EXPECT_TRUE(walked.contains("/opt"));
    EXPECT_TRUE(walked.contains(documents));
    EXPECT_TRUE(walked.contains(friendsHome));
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

// A machine whose /opt, /usr/local and /tmp are file systems of their own, with a swap file in /var:
// only the home's file system is explained, and the swap file counts once.
TEST(LinuxDiskAccounting, CountsOnlyTheAccountedFileSystemAndEachSwapFileOnce)
{
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path home = dir.makeDir("home/u");
    dir.writeFile("home/u/Documents/report.txt", std::string(6000, 'r'));
    dir.writeFile("usr/bin/tool", std::string(10000, 't'));
    dir.writeFile("var/log/syslog", std::string(5000, 'l'));
    const auto swapfile = dir.writeFile("var/swapfile", std::string(64 * 1024, '\0'));
    const auto systemSwap = dir.writeFile("usr/swap", std::string(32 * 1024, '\0'));
    for (const char* folder : {"usr/local", "opt", "tmp"})
        dir.makeDir(folder);

    const auto verdict = test::runInChild(
        [&]() -> std::string {
            for (const char* folder : {"usr/local", "opt", "tmp"}) {
                if (::mount("none", (root / folder).c_str(), "tmpfs", 0, nullptr) != 0)
                    return std::string("tmpfs mount failed on ") + folder;
            }
            dir.writeFile("usr/local/bin/extra", std::string(20000, 'x'));
            dir.writeFile("opt/app/app.bin", std::string(30000, 'a'));
            dir.writeFile("tmp/scratch", std::string(40000, 's'));

            const PlatformLayout layout = PlatformLayout::forLinux(home, root);
            MountedStartupVolumes::Sources sources;
            sources.swaps = [&] {
                return std::optional<std::string>("Filename Type Size Used Priority\n" + swapfile.native()
                                                  + " file 64 0 -2\n" + systemSwap.native() + " file 32 0 -3\n");
            };
            DiskAccounting accounting = DiskAccounting::standard(layout, home, nullptr, true, {});
            accounting.volumes
                = std::make_shared<MountedStartupVolumes>(layout, home, &DiskAccounting::measureOnOwnVolume, sources);

            const auto plan = accounting.measurementPlan({}, {});
            std::string failures;
            for (const auto& elsewhere : {root / "opt", root / "usr/local"})
                if (std::ranges::find(plan.applicationRoots, elsewhere) != plan.applicationRoots.end())
                    failures += elsewhere.native() + " is measured as applications; ";
            if (std::ranges::find(plan.fixedRoots, root / "tmp") != plan.fixedRoots.end())
                failures += "the tmpfs /tmp is measured as system data; ";
            if (std::ranges::find(plan.fixedRoots, root / "var") == plan.fixedRoots.end())
                failures += "/var on the accounted file system is not measured; ";

            constexpr std::int64_t big = 1LL << 40;
            const AccountingResult result = accounting.account(ScanReport{}, DiskSpace{big, big / 2, big / 2}, {});
            const std::int64_t swapInUsr = allocated(systemSwap);
            const std::int64_t usr = DiskAccounting::measureOnOwnVolume(root / "usr", {}).allocatedBytes - swapInUsr;
            const std::int64_t var = DiskAccounting::measureOnOwnVolume(root / "var", {}).allocatedBytes + swapInUsr;
            // /usr's walk never counted the tmpfs /usr/local, so nothing is taken off for it; its swap
            // file is swap, not system.
            if (result.macOS != usr)
                failures += "system part " + std::to_string(result.macOS) + " instead of " + std::to_string(usr) + "; ";
            if (result.apps != 0)
                failures += "applications on other file systems counted: " + std::to_string(result.apps) + "; ";
            // /var holds a swap file: the two regions count its bytes once.
            if (result.buckets.at(Bucket::needs) != var)
                failures += "needed bytes " + std::to_string(result.buckets.at(Bucket::needs)) + " instead of "
                    + std::to_string(var) + "; ";
            return failures;
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(LinuxDiskAccounting, APathThatCannotBeLookedAtIsMeasuredAsPartial)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    test::TempDir dir;
    openToEveryone(dir.path());
    const auto locked = dir.makeDir("locked");
    dir.writeFile("locked/inner/file", "x");
    fs::permissions(locked, fs::perms::owner_all);
    const auto open = dir.makeDir("open");
    openToEveryone(open);

    const auto verdict = test::runInChild([&]() -> std::string {
        if (!test::dropToNobody())
            return "could not drop to the unprivileged user";
        const DirectoryStats unread = DiskAccounting::measureOnOwnVolume(locked / "inner", {});
        if (unread != DirectoryStats{0, std::nullopt, true, true})
            return "an unreadable path is not partial for lack of permission";
        if (DiskAccounting::measureOnOwnVolume(open / "missing", {}) != DirectoryStats{})
            return "a missing path is not empty";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

TEST(LinuxDiskAccounting, AccountsWhenNoThreadCanStart)
{
    test::TempDir dir;
    openToEveryone(dir.path());
    const fs::path root = fs::canonical(dir.path());
    const fs::path home = dir.makeDir("home/u");
    for (const char* folder : {"home", "home/u", "home/u/Documents", "home/u/Music", "opt", "var", "srv"})
        openToEveryone(dir.makeDir(folder));

    // Measurements that need no thread of their own to be told apart.
    const DiskAccounting::Measure measure = [](const fs::path& path, std::stop_token) {
        return DirectoryStats{std::int64_t(path.native().size()) * 4096, std::nullopt, false, false};
    };
    DiskAccounting accounting = DiskAccounting::standard(PlatformLayout::forLinux(home, root), home, nullptr, true, {});
    accounting.measure = measure;
    accounting.volumes = nullptr;
    accounting.statfsUsed = [](const fs::path&) { return std::optional<std::int64_t>(); };
    const DiskSpace space{1LL << 40, 1LL << 39, 1LL << 39};

    const auto verdict = test::runInChild([&]() -> std::string {
        const AccountingResult expected = accounting.account(ScanReport{}, space, {});
        if (auto failure = test::withoutThreads(); !failure.empty())
            return failure;
        try {
            if (accounting.account(ScanReport{}, space, {}) != expected)
                return "the accounting without threads differs";
        } catch (const std::exception& error) {
            return std::string("the accounting threw: ") + error.what();
        }
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

// The paths of an item measured one by one lie inside folders the accounting walks as well (a dot folder
// of the home, a system data folder): each path's status is read once, by its own measuring, and the
// walk around it takes that status and those totals instead of reading them again.
TEST(LinuxDiskAccounting, ReadsTheStatusOfEachItemPathOnce)
{
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path home = dir.makeDir("home/u");
    const std::vector<fs::path> folders = {dir.makeDir("home/u/.agent/sessions"), dir.makeDir("var/log/agent")};
    ScanReport report;
    std::int64_t itemBytes = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string name = "chat-" + std::to_string(i);
        const fs::path transcript = dir.writeFile(folders[i] / (name + ".jsonl"), std::string(9000, 't'));
        const fs::path note = dir.writeFile(folders[i] / name / ("note-" + std::to_string(i)), std::string(6000, 'n'));
        itemBytes += allocated(transcript) + allocated(note);
        ScanItem item;
        item.id = QString::fromStdString(name);
        item.source = SourceID::claudeCode;
        item.action = ActionKind::archive();
        item.urls = {transcript, folders[i] / name};
        report.results[SourceID::claudeCode].items.push_back(item);
    }

    DiskAccounting accounting = DiskAccounting::standard(PlatformLayout::forLinux(home, root), home, nullptr, true, {});
    const DiskSpace space{1LL << 40, 1LL << 39, 1LL << 39};
    if (!test::StatusReads::countable(folders[0]))
        GTEST_SKIP() << "the file toolkit reads statuses without statx here, which this test counts";
    const test::StatusReads reads;
    const AccountingResult result = accounting.account(report, space, {});
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string name = "chat-" + std::to_string(i);
        for (const std::string& entry : {name + ".jsonl", name, "note-" + std::to_string(i)})
            EXPECT_EQ(reads.of(entry), 1) << entry;
    }
    EXPECT_EQ(result.buckets.at(Bucket::yourCall), itemBytes);
}
