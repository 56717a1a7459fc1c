#include "platform/linux/MountedStartupVolumes.h"
#include "system/DiskAccounting.h"
#include "files/FileIdentity.h"
#include "files/FileStatus.h"
#include "system/MeasureCache.h"
#include "system/MeasureFaults.h"
#include "system/SizeMeasurer.h"
#include "files/WalkPool.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

std::int64_t allocated(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return std::int64_t(st.st_blocks) * 512;
}

FileIdentity identityOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return FileIdentity::of(st);
}

DirectoryStats measured(const fs::path& path, MeasureCache& cache, WalkPool* pool = nullptr,
                        std::stop_token stop = {})
{
    SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(std::move(stop));
    options.cache = &cache;
    options.pool = pool;
    return SizeMeasurer::measure(path, options);
}

const std::string content(10000, 'x');

} // namespace

// Folders stored from several threads at once are each found with their own totals, however many share a
// word of the lookup's filter, and folders never stored are not found.
TEST(MeasureCache, EveryStoredFolderIsFoundAndNoOther)
{
    MeasureCache cache;
    constexpr std::uint64_t count = 40000;
    const auto stored = [](std::uint64_t i) { return FileIdentity{std::int64_t(i % 3), i}; };
    {
        std::vector<std::jthread> writers;
        for (std::uint64_t t = 0; t < 4; ++t)
            writers.emplace_back([&, t] {
                for (std::uint64_t i = t; i < count; i += 4)
                    cache.store(stored(i), {DirectoryStats{std::int64_t(i), std::nullopt, false, false}, false, false});
            });
    }
    EXPECT_EQ(cache.size(), count);
    std::size_t wrong = 0, foundAbsent = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto found = cache.find(stored(i), false);
        if (!found || found->allocatedBytes != std::int64_t(i))
            ++wrong;
        if (cache.find(FileIdentity{std::int64_t(i % 3) + 7, i}, false) || cache.find(FileIdentity{0, count * 10 + i}, false))
            ++foundAbsent;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(foundAbsent, 0u);
}

// The cache knows a folder by what it is: another path to it, or the folder after a rename, takes the
// totals kept, while a new folder at the old path is walked.
TEST(MeasureCache, FoldersAreKnownByIdentityNotByPath)
{
    test::TempDir dir;
    const auto first = dir.writeFile("a/one.bin", content);
    dir.writeFile("a/deep/two.bin", content);
    MeasureCache cache;
    const std::int64_t one = allocated(first);
    const DirectoryStats before = measured(dir / "a", cache);
    EXPECT_EQ(before.allocatedBytes, one * 2);
    EXPECT_EQ(cache.size(), 1u);

    // Added after the measurement: a second measurement that walked would count it.
    dir.writeFile("a/late.bin", content);
    fs::create_directory_symlink(dir / "a", dir / "link");
    EXPECT_EQ(measured(dir / "link", cache), before);
    fs::rename(dir / "a", dir / "renamed");
    EXPECT_EQ(measured(dir / "renamed", cache), before);

    dir.writeFile("a/fresh.bin", content + content);
    EXPECT_EQ(measured(dir / "a", cache).allocatedBytes, allocated(dir / "a/fresh.bin"));
    // Without a cache, the folder is walked as ever.
    EXPECT_EQ(SizeMeasurer::measure(dir / "renamed").allocatedBytes, one * 3);
}

// A walk of a folder holding one measured before takes its totals instead of going in, on one thread
// or several, and its newest date and partial state with them.
TEST(MeasureCache, AContainingWalkTakesAMeasuredSubtree)
{
    for (const bool threads : {false, true}) {
        test::TempDir dir;
        const auto own = dir.writeFile("root/own.bin", content);
        dir.writeFile("root/sub/inner.bin", content + content);
        dir.writeFile("root/other/x.bin", content);
        MeasureCache cache;
        WalkPool pool;
        const DirectoryStats sub = measured(dir / "root/sub", cache, threads ? &pool : nullptr);

        // Marked as if part of it had been unreadable, so that taking it shows.
        MeasureCache::Entry kept{sub, false, true};
        kept.stats.partial = true;
        kept.stats.permissionDenied = true;
        kept.stats.allocatedBytes += 4096;
        cache.store(identityOf(dir / "root/sub"), kept);
        dir.writeFile("root/sub/late.bin", content);

        const DirectoryStats whole = measured(dir / "root", cache, threads ? &pool : nullptr);
        EXPECT_EQ(whole.allocatedBytes, allocated(own) * 2 + sub.allocatedBytes + 4096) << threads;
        EXPECT_TRUE(whole.partial);
        EXPECT_TRUE(whole.permissionDenied);
        EXPECT_TRUE(whole.newestModification.has_value());
        // The containing folder is kept too, partial as it is.
        EXPECT_EQ(cache.size(), 2u);
    }
}

// Totals taken with names left out are not the folder's totals: such a walk takes none, and keeps its
// own only when it met none of those names.
TEST(MeasureCache, WalksThatLeaveNamesOutKeepOnlyWhatTheyWalkedWhole)
{
    test::TempDir dir;
    dir.writeFile("plain/a.bin", content);
    dir.writeFile("project/node_modules/m.js", content);
    dir.writeFile("project/src/a.js", content);
    MeasureCache cache;
    SizeMeasurer::Options options;
    options.cache = &cache;
    options.skipped = {"node_modules"};
    SizeMeasurer::measure(dir / "plain", options);
    SizeMeasurer::measure(dir / "project", options);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.find(identityOf(dir / "plain"), true).has_value());
    EXPECT_FALSE(cache.find(identityOf(dir / "project"), true).has_value());
    // And the whole project, walked, counts what the skipping walk left out.
    EXPECT_EQ(measured(dir / "project", cache).allocatedBytes, allocated(dir / "project/src/a.js") * 2);
}

// A walk ended by a stop has the totals of nothing in particular: none of it is kept, and the next
// measurement walks the folder whole.
TEST(MeasureCache, AStoppedWalkLeavesNoTotalBehind)
{
    for (const bool threads : {false, true}) {
        test::TempDir dir;
        for (int i = 0; i < 40; ++i)
            dir.writeFile("root/d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".bin", content);
        MeasureCache cache;
        WalkPool pool;
        std::stop_source stop;
        int seen = 0;
        {
            MeasureFaults faults;
            faults.statEntry = [&](const fs::path&, struct stat&) {
                if (++seen == 8)
                    stop.request_stop();
                return 0;
            };
            const MeasureFaults::Scope scope(std::move(faults));
            const DirectoryStats cut = measured(dir / "root", cache, threads ? &pool : nullptr, stop.get_token());
            EXPECT_TRUE(cut.partial) << threads;
        }
        EXPECT_EQ(cache.size(), 0u) << threads;
        const DirectoryStats whole = measured(dir / "root", cache, threads ? &pool : nullptr);
        EXPECT_FALSE(whole.partial);
        EXPECT_EQ(whole.allocatedBytes, allocated(dir / "root/d0/f0.bin") * 40);
        EXPECT_EQ(cache.size(), 1u);
    }
}

// A walk that could not read its root, or read only part of the folder for a passing reason, gives no
// totals of that folder: measured again once it can be read, the folder is walked whole. Only a refusal
// of access below the root, which stays until someone changes it, is kept with the totals.
TEST(MeasureCache, AFailedWalkLeavesNoTotalOfTheFolder)
{
    struct Case {
        const char* what;
        std::function<DirectoryStats(const fs::path& a, MeasureCache&)> firstMeasurement;
        bool keptPartial;
    };
    // `refused` below the folder, or the folder itself when empty.
    const auto failingOpen = [](std::string refused, int error) {
        return [refused, error](const fs::path& a, MeasureCache& cache) {
            const fs::path target = refused.empty() ? a : a / refused;
            MeasureFaults faults;
            faults.openDirectory = [&](const fs::path& path) { return path == target ? error : 0; };
            const MeasureFaults::Scope scope(std::move(faults));
            return measured(a, cache);
        };
    };
    const std::vector<Case> cases = {
        {"root exchanged with its sibling after its status was read",
         [](const fs::path& a, MeasureCache& cache) {
             const auto own = statusOf(a, FollowLinks::no);
             EXPECT_TRUE(own.has_value());
             const fs::path b = a.parent_path() / "b";
             EXPECT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << errno;
             SizeMeasurer::Options options;
             options.cache = &cache;
             const DirectoryStats cut = SizeMeasurer::measure(a, options, *own);
             EXPECT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << errno;
             return cut;
         },
         false},
        {"root failed to open", failingOpen("", EIO), false},
        {"root refused access", failingOpen("", EACCES), false},
        {"subfolder failed to open", failingOpen("deep", EIO), false},
        {"subfolder refused access", failingOpen("deep", EACCES), true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path a = dir.makeDir("a");
        dir.writeFile("a/one.bin", content);
        dir.writeFile("a/deep/two.bin", content);
        dir.writeFile("b/other.bin", content + content + content);
        MeasureCache cache;
        EXPECT_TRUE(c.firstMeasurement(a, cache).partial) << c.what;

        const DirectoryStats again = measured(a, cache);
        EXPECT_EQ(again.partial, c.keptPartial) << c.what;
        if (!c.keptPartial) {
            EXPECT_EQ(again.allocatedBytes, allocated(dir / "a/one.bin") * 2) << c.what;
            EXPECT_EQ(cache.find(identityOf(a), true), again) << c.what;
        }
    }
}

// The accounting walks /usr once: /usr/local (an applications root inside it) is measured first, or
// taken from the scan's totals, and /usr's walk takes its subtotal instead of going in again.
TEST(MeasureCache, TheAccountingWalksUsrOnceWithUsrLocalsSubtotal)
{
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path home = dir.makeDir("home/u");
    const auto tool = dir.writeFile("usr/bin/tool", content);
    dir.writeFile("usr/local/bin/extra", content + content);
    const PlatformLayout layout = PlatformLayout::forLinux(home, root);
    MountedStartupVolumes::Sources sources;
    sources.swaps = [] { return std::optional<std::string>("Filename Type Size Used Priority\n"); };
    DiskAccounting accounting = DiskAccounting::standard(layout, home, nullptr, true, {});
    accounting.volumes = std::make_shared<MountedStartupVolumes>(layout, home, &DiskAccounting::measureOnOwnVolume, sources);
    constexpr std::int64_t big = 1LL << 40;
    const DiskSpace space{big, big / 2, big / 2};

    // As the scan would have left it, with a figure the disk does not hold: whoever walks /usr/local
    // again counts something else.
    constexpr std::int64_t scanned = 7 * 4096;
    auto cache = std::make_shared<MeasureCache>();
    cache->store(identityOf(root / "usr/local"), {DirectoryStats{scanned, std::nullopt, false, false}, false, true});
    const AccountingResult result = accounting.account(ScanReport{}, space, {}, {}, cache);
    EXPECT_EQ(result.apps, scanned);
    // /usr less /usr/local: had /usr's walk gone into /usr/local, the disk's bytes would be here less
    // the scan's figure.
    EXPECT_EQ(result.macOS, allocated(tool));
    const auto usr = cache->find(identityOf(root / "usr"), false);
    ASSERT_TRUE(usr.has_value());
    EXPECT_EQ(usr->allocatedBytes, allocated(tool) + scanned);

    // Without the scan's totals the figures are the disk's, as without any cache.
    const AccountingResult fresh = accounting.account(ScanReport{}, space, {});
    EXPECT_EQ(fresh.apps, allocated(dir / "usr/local/bin/extra"));
    EXPECT_EQ(fresh.macOS, allocated(tool));
}

// What the scan measured is not read again by the accounting's walk around it: a measured file comes with
// the status the scan read, as a measured folder comes with its totals, even where the disk has changed
// since.
TEST(MeasureCache, TheAccountingTakesTheStatusesTheScanRead)
{
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path home = dir.makeDir("home/u");
    dir.writeFile("home/u/code/repo/src/a.txt", content);
    const fs::path notes = dir.writeFile("home/u/notes.txt", content);
    const PlatformLayout layout = PlatformLayout::forLinux(home, root);
    const DiskAccounting accounting = DiskAccounting::standard(layout, home, nullptr, true, {});
    constexpr std::int64_t big = 1LL << 40;
    const DiskSpace space{big, big / 2, big / 2};
    const AccountingResult asScanned = accounting.account(ScanReport{}, space, {});

    auto cache = std::make_shared<MeasureCache>();
    measured(home / "code/repo", *cache);
    measured(notes, *cache);
    dir.writeFile("home/u/notes.txt", content + content + content);
    EXPECT_NE(accounting.account(ScanReport{}, space, {}), asScanned);
    EXPECT_EQ(accounting.account(ScanReport{}, space, {}, {}, cache), asScanned);
}
