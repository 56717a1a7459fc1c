/*
 * Checks how a disk's used space is split into the operating system, applications, the user's
 * files and a ledger of buckets, with the remainder reported as not shown. The whole-disk tests
 * lay out a scratch home, put fixed answers in place of the folder measurement, the volume list
 * and the file-system query, and compare the resulting sums. Other tests take single steps alone:
 * choosing roots, turning scan items into regions, subtracting roots that are already counted,
 * measuring in parallel. Measurements are keyed by ledgerKey, so several spellings of a path can
 * share one entry.
 */
#include "system/DiskAccounting.h"
#include "system/DiskParts.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

ScanItem makeItem(const QString& id, SourceID source, ActionKind action, std::vector<fs::path> urls, std::int64_t size)
{
    ScanItem item;
    item.id = id;
    item.source = source;
    item.action = std::move(action);
    item.urls = std::move(urls);
    item.size = size;
    return item;
}

class FixedVolumes : public StartupVolumes {
public:
    // An empty optional stands for a volume list that could not be had, which is different from a
    // list with no volumes in it.
    explicit FixedVolumes(std::optional<std::vector<StartupVolume>> volumes) : volumes_(std::move(volumes)) {}
    std::optional<std::vector<StartupVolume>> list(std::stop_token) const override { return volumes_; }

private:
    std::optional<std::vector<StartupVolume>> volumes_;
};

// Answers from a table keyed by the path relative to the fixture root, and remembers every call.
class TableMeasure {
public:
    TableMeasure(fs::path root, std::map<std::string, DirectoryStats> table)
        : root_(std::move(root)), table_(std::move(table)) {}

    // The returned function holds a pointer to this object, so the TableMeasure has to outlive
    // each DiskAccounting that uses it.
    DiskAccounting::Measure function()
    {
        return [this](const fs::path& path, std::stop_token) {
            const std::string rel = path.lexically_relative(root_).lexically_normal().string();
            // Measurements may run on several threads at once, so the call log needs the lock; the
            // table is only read after construction.
            std::lock_guard lock(mutex_);
            calls_.push_back(rel);
            const auto found = table_.find(rel);
            // A folder without an entry counts as zero bytes, complete and readable, so a test
            // lists only the folders whose size matters to it.
            return found == table_.end() ? DirectoryStats{} : found->second;
        };
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    fs::path root_;
    std::map<std::string, DirectoryStats> table_;
    // Mutable so that calls() can lock it while staying const.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

DirectoryStats bytes(std::int64_t n, bool partial = false, bool denied = false)
{
    return DirectoryStats{n, std::nullopt, partial, denied};
}

// A macOS disk laid over a scratch folder: the home "me", another user "alice".
struct MacFixture {
    // The order of these members matters: home and alice are created inside root, and layout is
    // built from home and root, so each initializer relies on the members above it.
    test::TempDir root;
    fs::path home = root.makeDir("Users/me");
    fs::path alice = root.makeDir("Users/alice");
    PlatformLayout layout = PlatformLayout::forMacOS(home, root.path());

    MacFixture()
    {
        root.makeDir("Users/me/Documents");
        root.makeDir("Users/me/Music");
        root.makeDir("Users/me/Library/Caches/app");
        root.makeDir("Users/me/Applications");
        root.makeDir("Users/me/.Trash");
        root.makeDir("Users/me/.Sorvaline-Quarantine");
        root.writeFile("Users/me/.zshrc", "export A=1\n");
        root.makeDir("elsewhere");
        // A hidden entry that is a link. FixedRoots below checks that such entries are not taken
        // as roots, while hidden folders and files are.
        fs::create_directory_symlink(root / "elsewhere", home / ".cache-link");
    }

    std::map<std::string, DirectoryStats> sizes() const
    {
        // Sizes are whole-folder totals, as a real walk would give them: the 400 of private/var
        // already holds the 15 and 5 of its two logs, and the 1000 of Library holds the 5 of
        // CloudStorage. The accounting has to take nested parts out again. Only log/b is marked
        // partial.
        return {
            {"Users/me/Documents", bytes(100)},
            {"Users/me/Music", bytes(50)},
            {"Users/me/.Trash", bytes(10)},
            {"Users/me/Library/CloudStorage", bytes(5)},
            {"Users/Shared", bytes(7)},
            {"Users/alice", bytes(40)},
            {"Applications", bytes(300)},
            {"Users/me/Applications", bytes(20)},
            {"Users/me/Library", bytes(1000)},
            {"Users/me/.Sorvaline-Quarantine", bytes(25)},
            {"Users/me/.zshrc", bytes(1)},
            {"Library", bytes(200)},
            {"private/var", bytes(400)},
            {"private/tmp", bytes(30)},
            {"private/var/log/a", bytes(15)},
            {"private/var/log/b", bytes(5, true)},
        };
    }

    ScanReport report() const
    {
        const fs::path r = root.path();
        ScanReport report;
        // One path with a size of its own: the 60 bytes are used as they stand, without a
        // measurement.
        report.results[SourceID::appCaches].items = {
            makeItem("appCaches.app", SourceID::appCaches, ActionKind::quarantine(), {home / "Library/Caches/app"}, 60)};
        // The first item lies wholly inside Documents, which is counted as the user's files. Its
        // size of 999 fits no other figure, so it would upset the sums if it reached a bucket. The
        // second has no paths and no size and only adds to the snapshot count.
        report.results[SourceID::systemData].items = {
            makeItem("systemData.docs", SourceID::systemData, ActionKind::directDelete(),
                     {home / "Documents/old", home / "Documents/older"}, 999),
            makeItem("systemData.snapshot.x", SourceID::systemData,
                     ActionKind::command({"/usr/bin/tmutil", "deletelocalsnapshots", "2024-01-01-000000"}), {}, 0)};
        // No path on disk, only a size; the ledger gives such an item a placeholder path so that
        // its 70 bytes can be taken out of the folder around it.
        report.results[SourceID::docker].items = {
            makeItem("image/sha256:ab", SourceID::docker, ActionKind::command({"docker", "rmi", "ab"}), {}, 70)};
        // Two paths in one item, so each is measured separately, giving 15 and 5 from the table,
        // instead of using the item's size of 20.
        report.results[SourceID::logs].items = {makeItem(
            "logs.pair", SourceID::logs, ActionKind::archive(), {r / "private/var/log/a", r / "private/var/log/b"}, 20)};
        return report;
    }

    DiskAccounting accounting(DiskAccounting::Measure measure,
                              std::optional<std::vector<StartupVolume>> volumes
                              = std::vector<StartupVolume>{{"Sys", StartupVolume::Part::operatingSystem, 9000}, {"VM", StartupVolume::Part::swap, 30}}) const
    {
        DiskAccounting a;
        a.home = home;
        a.volumes = std::make_shared<FixedVolumes>(std::move(volumes));
        a.hasFullDiskAccess = true;
        a.quarantineRoots = {home / ".Sorvaline-Quarantine"};
        a.measure = std::move(measure);
        // Gives no answer, so no figure of the real file system under the scratch folder can get
        // into the sums.
        a.statfsUsed = [](const fs::path&) { return std::optional<std::int64_t>(); };
        a.layout = layout;
        return a;
    }
};

} // namespace

TEST(DiskAccounting, AccountsForAWholeDisk)
{
    MacFixture f;
    TableMeasure measure(f.root.path(), f.sizes());
    const auto result = f.accounting(measure.function()).account(f.report(), DiskSpace{20000, 5000, 6000}, {f.alice});

    // macOS 9000, apps 300 + 20, your files 100 + 50 + 10 + 5 + 7 + 40. The ledger: home Library 1000 less
    // CloudStorage (a your-files root) less the cache item and the Docker placeholder nested in it; the
    // quarantine folder outranks the same folder as a fixed root; the Documents item stays in your files.
    const AccountingResult expected{20000, 14000, 6000, 1000, 9000, 320, 212, 4468,
                                    {{Bucket::needs, 865 + 1 + 200 + 380 + 30 + 30},
                                     {Bucket::safe, 0},
                                     {Bucket::comesBack, 0},
                                     {Bucket::yourCall, 60 + 70 + 15 + 5},
                                     {Bucket::notShown, 4468 - 1506 - 150 - 25}},
                                    25, 0,
                                    {NotShownReason::overheadAndCopies},
                                    1, true};
    // The leading figures follow from DiskSpace: 20000 - 6000 = 14000 used, 6000 - 5000 = 1000 as
    // the gap between the two free figures, and 14000 - 9000 - 320 - 212 = 4468 left for the
    // ledger. Within it, home Library keeps 1000 - 5 - 60 - 70 = 865 and private/var 400 - 20 =
    // 380. The final 1 is the one snapshot, and the true comes from the partial log/b.
    EXPECT_EQ(result, expected);

    // Every folder once; item folders inside a your-files root are never walked.
    const auto calls = measure.calls();
    // Equal sizes of set and list mean no folder was asked for twice, though the quarantine folder
    // is both a quarantine root and a hidden entry of the home.
    const std::set<std::string> unique(calls.begin(), calls.end());
    EXPECT_EQ(unique.size(), calls.size());
    EXPECT_FALSE(unique.contains("Users/me/Documents/old"));
    EXPECT_FALSE(unique.contains("Users/me/Library/Caches/app")); // a one-folder item keeps its own size
    EXPECT_TRUE(unique.contains("private/var/log/b"));
}

TEST(DiskAccounting, NotShownReasonsInDeclarationOrder)
{
    struct Case {
        const char* name;
        bool fullDiskAccess;
        bool volumeList;
        std::vector<std::string> denied;
        std::vector<NotShownReason> expected;
    };
    using R = NotShownReason;
    // Each row but the last changes one condition at most, so a wrong reason points at its cause;
    // the last combines them to fix the order. The overhead reason is expected in each row, even
    // when everything could be read.
    const Case cases[] = {
        {"everything readable", true, true, {}, {R::overheadAndCopies}},
        {"no Full Disk Access", false, true, {}, {R::fullDiskAccessOff, R::overheadAndCopies}},
        {"a system folder denied", true, true, {"private/var"}, {R::adminOnlyFolders, R::overheadAndCopies}},
        {"no volume list", true, false, {}, {R::recoveryNotMeasured, R::overheadAndCopies}},
        {"another user's home denied", true, true, {"Users/alice"}, {R::otherUsers, R::overheadAndCopies}},
        {"a denied folder that is no system folder", true, true, {"Users/me/Library"}, {R::overheadAndCopies}},
        {"all of them", false, false, {"Users/alice", "private/tmp"},
         {R::fullDiskAccessOff, R::adminOnlyFolders, R::recoveryNotMeasured, R::otherUsers, R::overheadAndCopies}},
    };
    for (const auto& c : cases) {
        MacFixture f;
        auto sizes = f.sizes();
        // Replaces the fixture's figure with one that is both partial and denied. Being partial
        // alone brings up no reason: log/b is partial in AccountsForAWholeDisk, and only the
        // overhead is named there.
        for (const auto& rel : c.denied)
            sizes[rel] = bytes(1, true, true);
        TableMeasure measure(f.root.path(), sizes);
        auto accounting = c.volumeList ? f.accounting(measure.function()) : f.accounting(measure.function(), std::nullopt);
        accounting.hasFullDiskAccess = c.fullDiskAccess;
        // Alice has to be passed in here, otherwise her folder would not be measured and its
        // denial could not show up.
        const auto result = accounting.account(ScanReport{}, DiskSpace{20000, 5000, 5000}, {f.alice});
        EXPECT_EQ(result.notShownReasons, c.expected) << c.name;
    }
}

// The file system's reserve for the administrator is named, with its size, before the overhead; no reserve,
// no reason.
TEST(DiskAccounting, TheFileSystemsReserveIsAReasonOfItsOwn)
{
    using R = NotShownReason;
    for (const std::int64_t reserved : {std::int64_t(0), std::int64_t(700)}) {
        MacFixture f;
        TableMeasure measure(f.root.path(), f.sizes());
        const auto result = f.accounting(measure.function()).account(ScanReport{}, DiskSpace{20000, 5000, 5000, reserved}, {});
        EXPECT_EQ(result.reserved, reserved);
        const std::vector<R> expected = reserved ? std::vector<R>{R::fileSystemReserve, R::overheadAndCopies}
                                                 : std::vector<R>{R::overheadAndCopies};
        EXPECT_EQ(result.notShownReasons, expected);
    }
    // A reserve of one byte is enough to be named. With the volume list missing and full access
    // off as well, this fixes its place: after the unmeasured recovery part and before the
    // overhead.
    MacFixture f;
    TableMeasure measure(f.root.path(), f.sizes());
    auto accounting = f.accounting(measure.function(), std::nullopt);
    accounting.hasFullDiskAccess = false;
    EXPECT_EQ(accounting.account(ScanReport{}, DiskSpace{20000, 5000, 5000, 1}, {}).notShownReasons,
              (std::vector<R>{R::fullDiskAccessOff, R::recoveryNotMeasured, R::fileSystemReserve, R::overheadAndCopies}));
}

TEST(DiskAccounting, EmptyReportWithoutQuarantine)
{
    MacFixture f;
    TableMeasure measure(f.root.path(), f.sizes());
    auto accounting = f.accounting(measure.function());
    // With no quarantine root the folder does not vanish from the picture: it is still a hidden
    // entry of the home, so its 25 bytes move to the needs bucket.
    accounting.quarantineRoots.clear();
    const auto result = accounting.account(ScanReport{}, DiskSpace{20000, 5000, 5000}, {});
    EXPECT_EQ(result.snapshotCount, 0);
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(result.quarantine, 0);
    // Fixed roots only, and the swap region: home Library 995, the quarantine folder as a fixed root 25,
    // .zshrc 1, /Library 200, /private/var 400, /private/tmp 30, swap 30.
    EXPECT_EQ(result.buckets.at(Bucket::needs), 995 + 25 + 1 + 200 + 400 + 30 + 30);
    EXPECT_EQ(result.buckets.at(Bucket::yourCall), 0);
    // Alice is not passed this time, so she is not part of your files.
    EXPECT_EQ(result.yourFiles, 172);
}

TEST(DiskAccounting, IncompleteReportMakesThePictureIncomplete)
{
    MacFixture f;
    auto sizes = f.sizes();
    // The fixture marks this folder partial; it has to be made complete first, or the check for a
    // complete picture below could not hold.
    sizes["private/var/log/b"] = bytes(5);
    TableMeasure measure(f.root.path(), sizes);
    ScanReport report = f.report();
    // Only the partial flag matters in this test, so the disk figures are arbitrary.
    EXPECT_FALSE(f.accounting(measure.function()).account(report, DiskSpace{1, 1, 1}, {}).partial);
    // The fourth field marks a volume that was itself walked only in part, which is enough to make
    // the whole result partial although each folder was read.
    const std::vector<StartupVolume> walkedPartly = {{"Sys", StartupVolume::Part::operatingSystem, 9000, true}};
    EXPECT_TRUE(f.accounting(measure.function(), walkedPartly).account(report, DiskSpace{1, 1, 1}, {}).partial);
    // Changes the shared report, so this check has to come last; the ones above need a report
    // without errors.
    report.results[SourceID::logs].errors = {QStringLiteral("could not read")};
    EXPECT_TRUE(f.accounting(measure.function()).account(report, DiskSpace{1, 1, 1}, {}).partial);
}

TEST(DiskAccounting, MeasuresAtMostFourFoldersAtATime)
{
    constexpr std::size_t total = 10;
    std::mutex mutex;
    std::condition_variable changed;
    // These counters and the list are shared by the measuring threads and are touched only under
    // the mutex while those run.
    std::size_t inFlight = 0;
    std::size_t finished = 0;
    std::size_t maxInFlight = 0;
    std::vector<fs::path> measured;

    DiskAccounting accounting;
    // Each measurement holds on until four run together (or all that are left do), so a runner that
    // starts fewer than four at once is caught; it then leaves a fifth a moment to show up, so that a
    // runner starting more is caught as well. The counter decides, never the clock.
    accounting.measure = [&](const fs::path& path, std::stop_token) {
        std::unique_lock lock(mutex);
        measured.push_back(path);
        maxInFlight = std::max(maxInFlight, ++inFlight);
        changed.notify_all();
        // The second half of the condition frees the last group: with 10 folders and 8 finished,
        // only two can be in flight, and 8 + 2 == total lets them go. The ten seconds are a way
        // out, so that a runner starting too few ends in a failed check instead of a hang.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return inFlight >= 4 || finished + inFlight == total; });
        // With the right limit this wait runs its full 100 ms, since no fifth measurement comes.
        // The wait releases the mutex, which is what lets a fifth one enter and raise maxInFlight.
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return inFlight > 4; });
        --inFlight;
        ++finished;
        changed.notify_all();
        return DirectoryStats{1, std::nullopt, false, false};
    };

    std::vector<fs::path> targets;
    for (std::size_t i = 0; i < total; ++i)
        targets.push_back("/data/folder" + std::to_string(i));
    const auto measurements = accounting.measureAll(targets, {});

    EXPECT_EQ(maxInFlight, 4u);
    EXPECT_EQ(measurements.size(), total);
    // Threads record their folders in no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(measured.begin(), measured.end());
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(measured, targets);
}

TEST(DiskAccounting, MeasuresEachFolderOnceUnderItsFirstSpelling)
{
    std::mutex mutex;
    std::vector<fs::path> measured;
    DiskAccounting accounting;
    accounting.measure = [&](const fs::path& path, std::stop_token) {
        std::lock_guard lock(mutex);
        measured.push_back(path);
        return DirectoryStats{7, std::nullopt, false, false};
    };
    // Five spellings of two or three folders: /var has the same key as /private/var, and
    // /Data/./X/ the same as /Data/X. Whether /data/x is a folder of its own depends on the
    // platform's name matching.
    const auto measurements = accounting.measureAll({"/private/var", "/Data/X", "/var", "/data/x", "/Data/./X/"}, {});
    std::sort(measured.begin(), measured.end());
    // Letter case tells two folders apart where the file system does.
    if (platformNameMatching == NameMatching::folded)
        EXPECT_EQ(measured, (std::vector<fs::path>{"/Data/X", "/private/var"}));
    else
        EXPECT_EQ(measured, (std::vector<fs::path>{"/Data/X", "/data/x", "/private/var"}));
    EXPECT_EQ(measurements.size(), measured.size());
    // Found through a spelling that was never measured itself, because the lookup goes by key and
    // not by the path as written.
    EXPECT_EQ(measurements.at(ledgerKey("/var")).allocatedBytes, 7);
    EXPECT_TRUE(accounting.measureAll({}, {}).empty());
}

TEST(DiskAccounting, FixedRoots)
{
    test::TempDir dir;
    const fs::path home = dir.makeDir("me");
    dir.makeDir("me/.Trash");
    dir.makeDir("me/.config");
    dir.writeFile("me/.zshrc");
    dir.makeDir("me/Library");
    dir.makeDir("elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", home / ".link");
    const auto layout = PlatformLayout::forMacOS(home);

    // The third argument holds roots already counted elsewhere. /var removes /private/var, since
    // both have one key, and .Trash removes itself. CloudStorage lies inside Library and does not
    // remove it; its bytes are subtracted later by subtractingMeasuredRoots.
    const auto roots = DiskAccounting::fixedRoots(layout, home,
                                                  {"/var", home / ".Trash", home / "Library/CloudStorage"});
    EXPECT_EQ(roots, (std::vector<fs::path>{home / "Library", home / ".config", home / ".zshrc", "/Library",
                                            "/private/tmp", "/usr/local", "/opt"}));

    // Nothing to list: only the home Library and the system folders.
    EXPECT_EQ(DiskAccounting::fixedRoots(layout, dir / "missing", {}).size(), 6u);
}

TEST(DiskAccounting, OutermostRootsKeepEqualKeys)
{
    // /a/b goes because /a covers it, but neither of the two equal /a entries covers the other, so
    // both stay.
    EXPECT_EQ(DiskAccounting::outermostRoots({"/a", "/a/b", "/a"}), (std::vector<fs::path>{"/a", "/a"}));
    // The comparison ignores the dot and the trailing slash, while the result keeps the path as it
    // was given.
    EXPECT_EQ(DiskAccounting::outermostRoots({"/Users/me/Documents/x", "/Users/me/./Documents/"}),
              (std::vector<fs::path>{"/Users/me/./Documents/"}));
    // Letter case tells two folders apart where the file system does.
    const std::vector<fs::path> spelled{"/Users/Me/Documents/x", "/users/me/DOCUMENTS"};
    EXPECT_EQ(DiskAccounting::outermostRoots(spelled), platformNameMatching == NameMatching::folded
                                                            ? std::vector<fs::path>{"/users/me/DOCUMENTS"}
                                                            : spelled);
}

TEST(DiskAccounting, ItemRegions)
{
    const fs::path home = "/Users/me";
    // Has a measurement of 555 below, yet the expected region carries 123: a one-path item goes by
    // its own size.
    const auto oneURL = makeItem("cursor.cache", SourceID::cursor, ActionKind::showOnly(), {"/Users/me/c"}, 123);
    const auto twoURLs = makeItem("x.pair", SourceID::xcode, ActionKind::quarantine(), {"/d/a", "/d/b"}, 999);
    const auto docker = makeItem("image/sha256:ab", SourceID::docker, ActionKind::command({"docker"}), {}, 70);
    const auto other = makeItem("codex/a/b", SourceID::codex, ActionKind::command({}), {}, 5);
    // Snapshots and items with an unknown pattern get no bucket, so neither yields a region, even
    // though both have two paths and a size.
    const auto snapshot = makeItem("systemData.snapshot.s", SourceID::systemData,
                                   ActionKind::command({"tmutil", "delete"}), {"/s/1", "/s/2"}, 9);
    const auto unknown = makeItem("p", SourceID::xcode, ActionKind::removeRegenerable("no.such.pattern"),
                                  {"/u/1", "/u/2"}, 9);

    DiskAccounting::Measurements measurements;
    measurements[ledgerKey("/Users/me/c")] = bytes(555);
    // Stored under another spelling on purpose; the region for /d/a has to find it through the key
    // and take over both the 11 bytes and the partial flag.
    measurements[ledgerKey("/d/./a/")] = bytes(11, true);

    const auto regions = DiskAccounting::itemRegions({&oneURL, &twoURLs, &docker, &other, &snapshot, &unknown}, home,
                                                     measurements);
    // /d/b was not measured and counts as 0, not as a share of the item's 999. Items without paths
    // get a made-up name under the home Library, with # in front and each slash of the id turned
    // into an underscore, so an id cannot add folder levels. The Docker one sits inside Docker's
    // own data folder.
    const std::vector<LedgerRegion> expected = {
        {"/Users/me/c", 123, Bucket::needs, false, 1},
        {"/d/a", 11, Bucket::yourCall, true, 1},
        {"/d/b", 0, Bucket::yourCall, false, 1},
        {"/Users/me/Library/Containers/com.docker.docker/Data/vms/0/data/#image_sha256:ab", 70, Bucket::yourCall, false, 1},
        {"/Users/me/Library/#codex_a_b", 5, Bucket::yourCall, false, 1},
    };
    EXPECT_EQ(regions, expected);
    // Only an item in a bucket with several paths has them measured one by one.
    EXPECT_FALSE(DiskAccounting::measuresPathsOneByOne(oneURL));
    EXPECT_TRUE(DiskAccounting::measuresPathsOneByOne(twoURLs));
    EXPECT_FALSE(DiskAccounting::measuresPathsOneByOne(snapshot));
    EXPECT_FALSE(DiskAccounting::measuresPathsOneByOne(unknown));
}

TEST(DiskAccounting, QuarantineRegionsHaveNoBucketEvenWhenPartial)
{
    DiskAccounting::Measurements measurements;
    measurements[ledgerKey("/q/one")] = bytes(40, true);
    // The unmeasured second folder still gets a region, with 0 bytes. The last field is 2 here and
    // 1 for items, in line with the quarantine folder outranking a fixed root of the same path.
    const auto regions = DiskAccounting::quarantineRegions({"/q/one", "/q/two"}, measurements);
    EXPECT_EQ(regions, (std::vector<LedgerRegion>{{"/q/one", 40, std::nullopt, true, 2},
                                                  {"/q/two", 0, std::nullopt, false, 2}}));
}

TEST(DiskAccounting, SubtractingMeasuredRootsFloorsAtZero)
{
    // The sizes go beyond 32 bits, so arithmetic in a narrower type would show.
    const std::vector<MeasuredRoot> measured = {{"/Users/me/Library/CloudStorage", 5'000'000'000},
                                                {"/Users/me/Library", 1}};
    const std::vector<LedgerRegion> regions = {
        {"/Users/me/Library", 3'000'000'000, Bucket::needs, true, 0},
        {"/Users/me", 9'000'000'000, Bucket::needs, false, 0},
        {"/Users/me/Library/CloudStorage/x", 10, Bucket::safe, false, 1},
    };
    // Library is 3'000'000'000 less 5'000'000'000 for the CloudStorage inside it, which stops at 0
    // instead of going negative. /Users/me contains both measured roots and loses both, leaving
    // 3'999'999'999. The last region lies inside a measured root, not around one, so it keeps its
    // 10.
    const auto out = DiskAccounting::subtractingMeasuredRoots(measured, regions);
    EXPECT_EQ(out[0], (LedgerRegion{"/Users/me/Library", 0, Bucket::needs, true, 0})); // equal path not subtracted
    EXPECT_EQ(out[1].bytes, 9'000'000'000 - 5'000'000'001);
    EXPECT_EQ(out[2].bytes, 10);
}

TEST(DiskAccounting, OtherUserHomes)
{
    test::TempDir users;
    users.writeFile(".localized");
    users.makeDir("Shared");
    users.makeDir("alice");
    users.makeDir("bob");
    users.writeFile("notes.txt", "x");
    // Only alice is left: bob is the current home, Shared belongs to no single user, and the other
    // two entries are plain files.
    EXPECT_EQ(DiskAccounting::otherUserHomes(users / "bob", users.path()), std::vector<fs::path>{users / "alice"});
    EXPECT_TRUE(DiskAccounting::otherUserHomes(users / "bob", users / "missing").empty());
}

TEST(DiskAccounting, OtherHomesInYourFilesAreTheOnesKeptAsRoots)
{
    // Letter case tells two folders apart where the file system does.
    const std::vector<fs::path> kept = platformNameMatching == NameMatching::folded
                                           ? std::vector<fs::path>{"/Users/alice", "/Users/carol"}
                                           : std::vector<fs::path>{"/Users/alice"};
    // The second list is the roots that were kept. A home counts if its key is among them, and it
    // is returned in the spelling of the first list, without alice's trailing slash.
    EXPECT_EQ(DiskAccounting::otherHomesInYourFiles({"/Users/alice", "/Users/carol"},
                                                    {"/Users/alice/", "/Users/me/x", "/users/CAROL"}),
              kept);
}

TEST(DiskAccounting, MeasureOnOwnVolume)
{
    test::TempDir dir;
    EXPECT_EQ(DiskAccounting::measureOnOwnVolume(dir / "missing", {}), DirectoryStats{});

    const auto file = dir.writeFile("tree/file.bin", std::string(10000, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so this compares the space allocated on disk and not
    // the 10000 bytes of content.
    EXPECT_EQ(DiskAccounting::measureOnOwnVolume(file, {}).allocatedBytes, std::int64_t(st.st_blocks) * 512);
    // The same figure as for the file alone: the folder's own blocks are not added.
    EXPECT_EQ(DiskAccounting::measureOnOwnVolume(dir / "tree", {}).allocatedBytes, std::int64_t(st.st_blocks) * 512);

    std::stop_source stopped;
    stopped.request_stop();
    // The stop was requested before the walk began. A walk cut short is partial, but must not look
    // like a refused folder, which would bring up the wrong not-shown reasons.
    const auto cut = DiskAccounting::measureOnOwnVolume(dir / "tree", stopped.get_token());
    EXPECT_TRUE(cut.partial);
    EXPECT_FALSE(cut.permissionDenied);
}

TEST(DiskAccounting, AStoppedRunStillAnswersPartial)
{
    MacFixture f;
    f.root.writeFile("Users/me/Documents/a.txt", "abc");
    // Uses the real folder walk instead of the table, so the stop token has to pass through
    // account() down to it.
    auto accounting = f.accounting(&DiskAccounting::measureOnOwnVolume);
    std::stop_source stop;
    stop.request_stop();
    const auto result = accounting.account(ScanReport{}, DiskSpace{1000, 10, 10}, {}, stop.get_token());
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.total, 1000);
}

TEST(DiskParts, YourFilesRoots)
{
    test::TempDir dir;
    const fs::path home = dir.makeDir("Users/me");
    // Library and Applications are left out as whole folders, since they are counted elsewhere;
    // the lower-case library is an ordinary folder and stays.
    for (const char* name : {"Documents", "Library", "Applications", "Music", "library"})
        dir.makeDir(fs::path("Users/me") / name);
    dir.writeFile("Users/me/.zshrc");
    dir.makeDir("elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", home / "Linked");
    const auto layout = PlatformLayout::forMacOS(home, dir.path());

    // The same home is given twice, with and without a trailing slash, and the first spelling is
    // kept. The hidden file and the link drop out of the home listing, while .Trash, the two
    // Library folders and Shared are listed without existing.
    const auto roots = DiskParts::yourFilesRoots(layout, home, {dir / "Users/bob/", dir / "Users/bob"});
    EXPECT_EQ(roots, (std::vector<fs::path>{home / "Documents", home / "Music", home / "library", home / ".Trash",
                                            home / "Library/Mobile Documents", home / "Library/CloudStorage",
                                            dir / "Users/Shared", dir / "Users/bob/"}));
    EXPECT_EQ(DiskParts::appsRoots(layout, home), (std::vector<fs::path>{dir / "Applications", home / "Applications"}));
}

// The desktop's trash counts among the user's files, and per-user Flatpak among the applications, in the
// data folder wherever the base-folder setting puts it.
TEST(DiskParts, TheTrashAndFlatpakFollowTheDataFolder)
{
    test::TempDir dir;
    const fs::path home = dir.makeDir("home/me");
    const fs::path outside = dir.makeDir("data");
    const struct {
        const char* name;
        PlatformLayout::Environment environment;
        fs::path data;
    } cases[] = {
        {"default", {}, home / ".local/share"},
        {"moved in the home", {{"XDG_DATA_HOME", (home / ".data").native()}}, home / ".data"},
        {"moved outside", {{"XDG_DATA_HOME", outside.native()}}, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = PlatformLayout::forLinux(home, dir.path(), c.environment);
        const auto roots = DiskParts::yourFilesRoots(layout, home, {});
        EXPECT_NE(std::find(roots.begin(), roots.end(), c.data / "Trash"), roots.end());
        const auto apps = DiskParts::appsRoots(layout, home);
        EXPECT_NE(std::find(apps.begin(), apps.end(), c.data / "flatpak"), apps.end());
        // Once the data folder has moved, the default places must be gone from both lists and not
        // merely joined by the new ones.
        if (c.data != home / ".local/share") {
            EXPECT_EQ(std::find(roots.begin(), roots.end(), home / ".local/share/Trash"), roots.end());
            EXPECT_EQ(std::find(apps.begin(), apps.end(), home / ".local/share/flatpak"), apps.end());
        }
    }
}

TEST(DiskParts, IsOnHomeVolume)
{
    test::TempDir dir;
    const fs::path home = dir.makeDir("home");
    dir.makeDir("home/inside");
    fs::create_directory_symlink(dir / "home/inside", home / "link");
    EXPECT_TRUE(DiskParts::isOnHomeVolume(home / "inside", home));
    // The link's target is on the home volume, yet the answer is no: the link is judged itself and
    // not followed.
    EXPECT_FALSE(DiskParts::isOnHomeVolume(home / "link", home));
    // A path that cannot be examined counts as being on the home volume, and so does any path when
    // the home itself is missing, as the last check shows.
    EXPECT_TRUE(DiskParts::isOnHomeVolume(home / "missing", home));
    EXPECT_FALSE(DiskParts::isOnHomeVolume("/proc", home)); // another file system
    EXPECT_TRUE(DiskParts::isOnHomeVolume("/proc", dir / "no-home"));
}
