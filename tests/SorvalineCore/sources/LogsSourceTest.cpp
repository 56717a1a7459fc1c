/*
 * Checks how LogsSource turns the Library/Logs folder of a temporary home into scan items. One
 * test looks at the listing alone, and the others run whole scans. Two of those use a FaultPlan to
 * set block counts or make reads fail, and the scope returned by install() is held until the scan
 * is over. The last test repeats a scan with a thread pool and expects an equal result.
 */
#include "EverydayFixtures.h"

#include "sources/LogsSource.h"
#include "files/WalkPool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Sets access and modification time alike, in whole seconds. A failed ASSERT here leaves only this
// helper, so the calling test records the failure and goes on.
void setModified(const fs::path& path, qint64 secs)
{
    const timeval times[2] = {{time_t(secs), 0}, {time_t(secs), 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

} // namespace

TEST(LogsSource, ListingKeepsVisibleEntriesAndLeftoversAndSkipsClaimedFolders)
{
    TempDir home;
    const fs::path logs = home.makeDir("Library/Logs");
    // Of these only b-app is an ordinary entry. Both spellings of JetBrains must be skipped, so
    // the match on claimed names ignores case there.
    for (const char* name : {"b-app", "JetBrains", "jetbrains", "Google", ".sorvaline-removing-9"})
        home.makeDir(fs::path("Library/Logs") / name);
    home.writeFile("Library/Logs/A.log", "x");
    home.writeFile("Library/Logs/.DS_Store", "x");
    // Links are left out on both sides: one would otherwise pass as an entry, the other has the
    // name of a leftover.
    fs::create_symlink(home / "Library/Logs/A.log", logs / "link.log");
    fs::create_directory_symlink(home.makeDir("elsewhere"), logs / ".sorvaline-removing-link");

    const LogsSource::Listing listing = LogsSource::listEntries(home.path());
    EXPECT_EQ(listing.entries, (std::vector<fs::path>{logs / "A.log", logs / "b-app"}));
    EXPECT_EQ(listing.leftovers, (std::vector<fs::path>{logs / ".sorvaline-removing-9"}));
    EXPECT_EQ(listing.failure, std::nullopt);
}

TEST(LogsSource, SmallEntriesCombineAndLargeOnesStandAlone)
{
    TempDir home;
    const fs::path logs = home / "Library/Logs";
    // Sizes come from the planned counts of 512-byte blocks, not from the one-byte contents.
    FaultPlan plan;
    plan.blocks(home.writeFile("Library/Logs/Zeta.log", "x"), 1954); // 1,000,448 bytes: its own item
    plan.blocks(home.writeFile("Library/Logs/a.log", "x"), 1);
    plan.blocks(home.writeFile("Library/Logs/b/x.log", "x"), 2);
    plan.blocks(home.writeFile("Library/Logs/c.log", "x"), 1953); // 999,936 bytes: small
    // A large folder that is itself called "small" would clash with the combined item's id
    // logs.small, so it must come out as logs.small.folder.
    plan.blocks(home.writeFile("Library/Logs/small/big.log", "x"), 5000);
    // With no blocks it must appear in no item, not even the combined one.
    plan.blocks(home.writeFile("Library/Logs/empty.log", ""), 0);
    plan.blocks(home.writeFile("Library/Logs/.sorvaline-removing-1/old.log", "x"), 3);
    setModified(logs / "a.log", 1'700'000'000);
    setModified(logs / "b/x.log", 1'700'000'500);
    setModified(logs / "c.log", 1'600'000'000);
    const auto scope = plan.install();

    const ScanResult result = LogsSource().scan(contextFor(home.path()));
    // The leftover is only 3 blocks, yet it gets its own item and does not join the small ones.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"logs.Zeta.log", "logs.leftovers", "logs.small", "logs.small.folder"}));
    const ScanItem* small = findItem(result.items, "logs.small");
    EXPECT_EQ(small->urls, (std::vector<fs::path>{logs / "a.log", logs / "b", logs / "c.log"}));
    // The sum is 1,001,472 bytes, more than Zeta.log, which stands alone. The limit is therefore
    // held against each entry and not against their total.
    EXPECT_EQ(small->size, (1 + 2 + 1953) * 512);
    // The newest time wins, here that of the file inside folder b.
    EXPECT_EQ(small->lastTouched, QDateTime::fromSecsSinceEpoch(1'700'000'500, Qt::UTC));
    EXPECT_EQ(small->title, "Small logs");
    EXPECT_EQ(findItem(result.items, "logs.small.folder")->title, "small");
    for (const ScanItem& item : result.items) {
        EXPECT_EQ(item.action, ActionKind::removeRegenerable("logs.user")) << item.id.toStdString();
        EXPECT_EQ(item.safety, SafetyLevel::green) << item.id.toStdString();
    }
    EXPECT_FALSE(result.partial);
}

TEST(LogsSource, ReadFailuresGiveThePartialResultTheirNotes)
{
    struct Case {
        const char* name;
        const char* refused; // below the home folder
        int error;
        std::size_t items;
        bool note;
    };
    // A refusal (EACCES) makes the result partial without a note, a read error (EIO) adds one, and
    // a missing logs folder (ENOENT) counts as complete.
    const std::vector<Case> cases = {
        {"logs folder refused", "Library/Logs", EACCES, 0, false},
        {"logs folder broken", "Library/Logs", EIO, 0, true},
        {"logs folder vanished", "Library/Logs", ENOENT, 0, false},
        {"entry refused", "Library/Logs/app/inner", EACCES, 1, false},
        {"entry broken", "Library/Logs/app/inner", EIO, 1, true},
    };
    for (const Case& c : cases) {
        TempDir home;
        home.makeDir("Library/Logs/app/inner");
        FaultPlan plan;
        plan.refuse(home / c.refused, c.error);
        const auto scope = plan.install();
        const ScanResult result = LogsSource().scan(contextFor(home.path()));
        EXPECT_EQ(result.items.size(), c.items) << c.name;
        // A failure deep inside app keeps the entry in the list but locks it.
        if (c.items == 1) {
            EXPECT_EQ(result.items[0].safety, SafetyLevel::locked) << c.name;
        }
        EXPECT_EQ(result.partial, c.error != ENOENT) << c.name;
        EXPECT_EQ(result.errors.size(), c.note ? 1u : 0u) << c.name;
    }
}

TEST(LogsSource, ManyFoldersMeasuredOnTheScansThreadsGiveTheSameItems)
{
    TempDir home;
    // Mostly small folders that combine, a few large enough to stand alone, and an empty one.
    for (int i = 0; i < 40; ++i)
        home.writeFile("Library/Logs/Tool" + std::to_string(i) + "/data", std::string(std::size_t(i % 13 == 0 ? 1'100'000 : i * 300), 'x'));
    const ScanResult alone = LogsSource().scan(contextFor(home.path()));
    // Tool0, Tool13, Tool26 and Tool39 hold 1,100,000 bytes each, so at least four items must come
    // out; this keeps the comparison below from matching two empty results.
    ASSERT_GE(alone.items.size(), 4u);

    WalkPool pool(WalkPool::Limits{4, 4});
    ScanContext context = contextFor(home.path());
    // The context holds a plain pointer, so the pool has to outlive the scan.
    context.pool = &pool;
    // The whole result is compared, so the timing of the threads must not show in it.
    EXPECT_EQ(LogsSource().scan(context), alone);
}
