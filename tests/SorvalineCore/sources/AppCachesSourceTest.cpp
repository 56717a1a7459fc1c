/*
 * Builds small home folders in a temporary directory and checks how their caches become scan
 * items, in two layers. The AppCacheListing tests look at which folders are picked and how they
 * are grouped, while the AppCachesSource tests run a whole scan and look at ids, sizes, locks,
 * notes and the partial flag. Block counts and read errors come from a FaultPlan, which acts
 * through the scope object that install() returns, so the scope is held in a local until the scan
 * is done. Expected lists are compared with their order, so a change in sorting fails here too.
 */
#include "EverydayFixtures.h"

#include "sources/AppCacheItems.h"
#include "sources/AppCacheListing.h"
#include "sources/AppCachesSource.h"
#include "files/WalkPool.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Keeps the listing's own order and does not sort, so comparing the result with a fixed vector
// also checks how the folders were sorted.
std::vector<QString> namesOf(const std::vector<CacheFolder>& folders)
{
    std::vector<QString> names;
    for (const auto& f : folders)
        names.push_back(f.name);
    return names;
}

} // namespace

// The names that turn up in no expected group matter as much as the others: ".hidden", both
// spellings of Yarn, "com.apple.Safari" and "Google" have to be left out. The last two hold
// browser caches, which BrowserCachesSource offers as its own items.
TEST(AppCacheListing, LibraryCachesSortsFoldersIntoTheirGroups)
{
    TempDir home;
    for (const char* name : {"com.example.App", "Com.Apple.Preview", "cloudkit", "MS-Playwright", ".hidden",
                             ".sorvaline-removing-42", "Yarn", "yarn", "com.apple.Safari", "Google"})
        home.makeDir(fs::path("Library/Caches") / name);
    // A plain file and two links to folders must drop out as well. The link named like a leftover
    // shows that the name prefix alone does not make an entry a leftover.
    home.writeFile("Library/Caches/notes.txt", "x");
    const fs::path caches = home / "Library/Caches";
    fs::create_directory_symlink(home.makeDir("elsewhere"), caches / "linked");
    fs::create_directory_symlink(home / "elsewhere", caches / ".sorvaline-removing-7");

    const AppCacheListing listing = AppCacheListing::libraryCaches(home.path());
    // Sorting is case-sensitive: "M" (77) comes before "c" (99), while a sort that ignored case
    // would put "com.example.App" first.
    EXPECT_EQ(namesOf(listing.folders), (std::vector<QString>{"MS-Playwright", "com.example.App"}));
    EXPECT_EQ(listing.folders[0].kind, CacheFolder::Kind::kept);
    EXPECT_EQ(listing.folders[1].kind, CacheFolder::Kind::library);
    EXPECT_EQ(listing.folders[1].url, caches / "com.example.App");
    // Apple's group is matched without regard to case, as "Com.Apple.Preview" lands in it, yet it
    // is sorted with case. Ignoring case, "cloudkit" would come first, because "l" precedes "o".
    EXPECT_EQ(listing.apple, (std::vector<fs::path>{caches / "Com.Apple.Preview", caches / "cloudkit"}));
    EXPECT_EQ(listing.leftovers, (std::vector<fs::path>{caches / ".sorvaline-removing-42"}));
    EXPECT_EQ(listing.failure, std::nullopt);
}

TEST(AppCacheListing, MissingOrLinkedCachesFolderIsEmptyWithoutFailure)
{
    TempDir home;
    // Comparing with empty() covers the failure field too: a home without a caches folder is a
    // normal state and not a read error.
    EXPECT_EQ(AppCacheListing::libraryCaches(home.path()), AppCacheListing::empty());

    home.makeDir("real/Caches/com.example.App");
    home.makeDir("Library");
    // The target really holds "com.example.App", so following the link would give a non-empty
    // listing and fail the comparison.
    fs::create_directory_symlink(home / "real/Caches", home / "Library/Caches");
    EXPECT_EQ(AppCacheListing::libraryCaches(home.path()), AppCacheListing::empty());
}

TEST(AppCacheListing, ContainersGiveTheirCachesAndReportUnreadableData)
{
    TempDir home;
    home.makeDir("Library/Containers/com.example.Notes/Data/Library/Caches");
    home.makeDir("Library/Containers/com.apple.mail/Data/Library/Caches");
    // A container without a Data folder is skipped quietly; only the refused one below accounts
    // for the failure that is expected at the end.
    home.makeDir("Library/Containers/com.example.NoData");
    home.makeDir("Library/Containers/com.example.Locked/Data");
    home.writeFile("Library/Containers/stray.plist", "x"); // nothing to read there, and nothing unreadable
    const fs::path containers = home / "Library/Containers";

    FaultPlan plan;
    // One refused container sets the failure but must not end the walk, so the Notes and mail
    // containers still have to be listed.
    plan.refuse(containers / "com.example.Locked/Data", EACCES);
    const auto scope = plan.install();

    const AppCacheListing listing = AppCacheListing::containers(home.path());
    // Fatal on purpose, because the next check reads the first element.
    ASSERT_EQ(listing.folders.size(), 1u);
    // The name is that of the container, while the path leads down to the caches folder inside its
    // Data. A removal must cover only that inner folder and leave the app's other data alone.
    EXPECT_EQ(listing.folders[0],
              (CacheFolder{"com.example.Notes", containers / "com.example.Notes/Data/Library/Caches",
                           CacheFolder::Kind::container}));
    EXPECT_EQ(listing.apple, (std::vector<fs::path>{containers / "com.apple.mail/Data/Library/Caches"}));
    EXPECT_TRUE(listing.leftovers.empty());
    EXPECT_EQ(listing.failure, ListingFailure::permission);
}

// Merging two listings has to keep the more serious failure. The first half has permission errors
// alone, the second half adds one error of another kind.
TEST(AppCacheListing, FailuresCombineWithOtherOutweighingPermission)
{
    TempDir home;
    home.makeDir("Library/Caches/com.example.App");
    home.makeDir("Library/Containers/a/Data");
    home.makeDir("Library/Containers/b/Data");

    FaultPlan plan;
    plan.refuse(home / "Library/Caches", EACCES);
    plan.refuse(home / "Library/Containers/a/Data", EACCES);
    plan.refuse(home / "Library/Containers/b/Data", EACCES);
    {
        // This scope ends with the block, before the plan is changed and installed again, so each
        // half runs under its own set of refusals.
        const auto scope = plan.install();
        const auto library = AppCacheListing::libraryCaches(home.path());
        EXPECT_TRUE(library.folders.empty());
        EXPECT_EQ(library.failure, ListingFailure::permission);
        EXPECT_EQ(AppCacheListing::merged(library, AppCacheListing::containers(home.path())).failure,
                  ListingFailure::permission);
    }
    // Only container b changes. The library folder and container a still answer EACCES, so the
    // result shows that a single EIO outweighs them, whichever side of the merge it is on.
    plan.refuse(home / "Library/Containers/b/Data", EIO);
    const auto scope = plan.install();
    EXPECT_EQ(AppCacheListing::merged(AppCacheListing::libraryCaches(home.path()),
                                      AppCacheListing::containers(home.path()))
                  .failure,
              ListingFailure::other);
}

TEST(AppCachesSource, SmallFoldersCombineBelowOneMillionBytes)
{
    TempDir home;
    const fs::path caches = home / "Library/Caches";
    FaultPlan plan;
    // 1953 blocks are 999,936 bytes (small); 1954 blocks are 1,000,448 bytes (not small, though below 1 MiB).
    plan.blocks(home.writeFile("Library/Caches/com.small.one/data", "x"), 1953);
    plan.blocks(home.writeFile("Library/Caches/com.small.two/data", "x"), 10);
    plan.blocks(home.writeFile("Library/Caches/com.large/data", "x"), 1954);
    // The names "small" and "container.x" would give the ids of the combined item and of a
    // container item. Such folders get ".folder" at the end, which keeps ids unique within a scan.
    plan.blocks(home.writeFile("Library/Caches/small/data", "x"), 4000);
    plan.blocks(home.writeFile("Library/Caches/container.x/data", "x"), 4000);
    // One block is 512 bytes, far below the limit, yet this folder stays an item of its own: a
    // kept folder is quarantined, so it cannot join the small ones, which are removed as
    // regenerable.
    plan.blocks(home.writeFile("Library/Caches/pypoetry/env", "x"), 1);
    // A folder that measures zero gives no item and is also missing from the paths of the combined
    // item. The empty leftover folder below likewise gives no leftovers item.
    plan.blocks(home.writeFile("Library/Caches/com.empty/zero", ""), 0);
    home.makeDir("Library/Caches/.sorvaline-removing-1");
    const auto scope = plan.install();

    const ScanResult result = AppCachesSource().scan(contextFor(home.path()));
    // Items are in ascending order of id, so the combined "appCaches.small" stands directly before
    // "appCaches.small.folder".
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"appCaches.com.large", "appCaches.container.x.folder", "appCaches.pypoetry",
                                    "appCaches.small", "appCaches.small.folder"}));
    const ScanItem* small = findItem(result.items, "appCaches.small");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->urls, (std::vector<fs::path>{caches / "com.small.one", caches / "com.small.two"}));
    // The sum is 1963 blocks or 1,005,056 bytes, itself above one million. The limit is applied to
    // each folder and not to the combined item.
    EXPECT_EQ(small->size, (1953 + 10) * 512);
    EXPECT_EQ(small->action, ActionKind::removeRegenerable("appCaches.thirdParty"));
    EXPECT_EQ(small->title, "Small app caches");

    const ScanItem* kept = findItem(result.items, "appCaches.pypoetry");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->action, ActionKind::quarantine());
    EXPECT_EQ(kept->safety, SafetyLevel::yellow);
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

// Each kind of item appears once here. 4000 blocks are 2,048,000 bytes, so "com.example.App"
// stands alone, while "one" and "two" with 1,024 bytes each are combined.
TEST(AppCachesSource, FixedItemsAndContainersSortAfterFolderItems)
{
    TempDir home;
    FaultPlan plan;
    plan.blocks(home.writeFile("Library/Caches/com.example.App/a", "x"), 4000);
    plan.blocks(home.writeFile("Library/Containers/com.example.Notes/Data/Library/Caches/b", "x"), 10000);
    plan.blocks(home.writeFile("Library/Caches/one/a", "x"), 2);
    plan.blocks(home.writeFile("Library/Caches/two/a", "x"), 2);
    plan.blocks(home.writeFile("Library/Caches/.sorvaline-removing-X/a", "x"), 2);
    plan.blocks(home.writeFile("Library/Caches/com.apple.Preview/a", "x"), 2);
    const auto scope = plan.install();

    const ScanResult result = AppCachesSource().scan(contextFor(home.path()));
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"appCaches.com.example.App", "appCaches.container.com.example.Notes",
                                    "appCaches.leftovers", "appCaches.macOS", "appCaches.small"}));
    const ScanItem* container = findItem(result.items, "appCaches.container.com.example.Notes");
    EXPECT_EQ(container->action, ActionKind::removeRegenerable("appCaches.container"));
    EXPECT_EQ(container->safety, SafetyLevel::green);
    // Apple's caches are counted but never offered: the action only shows them, and the locked
    // level with its reason keeps them from being selected like the rest.
    const ScanItem* macOS = findItem(result.items, "appCaches.macOS");
    EXPECT_EQ(macOS->action, ActionKind::showOnly());
    EXPECT_EQ(macOS->safety, SafetyLevel::locked);
    EXPECT_EQ(macOS->lockReason, "Shown for information. Sorvaline does not remove it.");
    EXPECT_EQ(macOS->explanation.ifRemoved, "Sorvaline only shows this size. It does not remove anything here.");
    const ScanItem* leftovers = findItem(result.items, "appCaches.leftovers");
    EXPECT_EQ(leftovers->safety, SafetyLevel::green);
    EXPECT_EQ(leftovers->title, "Leftovers from an earlier cleanup");
}

// The folder holds one byte and would normally be combined with other small ones. It has to stand
// alone here, since a lock on the combined item would also block folders of apps that are not
// running.
TEST(AppCachesSource, RunningApplicationLocksEvenASmallFolder)
{
    TempDir home;
    home.writeFile("Library/Caches/com.example.App/a", "x");
    auto processes = std::make_shared<FakeProcessInspector>();
    // The identifier differs from the folder name in case only and must still match. The lock text
    // then uses the folder name and not the app's name "Example".
    processes->setRunningApps({RunningApp{QStringLiteral("COM.EXAMPLE.app"), "Example", 42}});

    const ScanResult result = AppCachesSource().scan(contextFor(home.path(), processes));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].id, "appCaches.com.example.App");
    EXPECT_EQ(result.items[0].safety, SafetyLevel::locked);
    EXPECT_EQ(result.items[0].lockReason, "com.example.App is running. Close it to clean this up.");
    // The list of running apps is fetched once for the scan and not again for each folder.
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::runningApps), 1);
}

TEST(AppCachesSource, UnreadableFoldersLockTheirItemsAndMarkThePartialResult)
{
    // The note field says whether the scan is expected to add an error text. A permission error
    // leaves it out, because the lock reason on the item already asks for access.
    struct Case {
        const char* name;
        int error;
        QString lockReason;
        bool note;
    };
    const std::vector<Case> cases = {
        {"permission", EACCES,
         PlatformLabels::keyHere(QStringLiteral("Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it.")),
         false},
        {"other", EIO, PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")), true},
    };
    for (const Case& c : cases) {
        TempDir home;
        // The refused folder is the only content, so the measured size is zero. Unlike a truly
        // empty folder, it must still give an item, or the unread part would vanish from the
        // result.
        home.makeDir("Library/Caches/com.example.App/locked");
        FaultPlan plan;
        plan.refuse(home / "Library/Caches/com.example.App/locked", c.error);
        const auto scope = plan.install();

        const ScanResult result = AppCachesSource().scan(contextFor(home.path()));
        ASSERT_EQ(result.items.size(), 1u) << c.name;
        EXPECT_EQ(result.items[0].size, 0) << c.name;
        EXPECT_EQ(result.items[0].safety, SafetyLevel::locked) << c.name;
        EXPECT_EQ(result.items[0].lockReason, c.lockReason) << c.name;
        EXPECT_TRUE(result.partial) << c.name;
        EXPECT_EQ(result.errors, c.note ? std::vector<QString>{"Some folders could not be read."}
                                        : std::vector<QString>{})
            << c.name;
    }
}

// Here the list of caches itself is refused, so there is no item to lock and the partial flag is
// the only sign. A missing caches folder, by contrast, is no failure at all.
TEST(AppCachesSource, RefusedCachesListingIsPartialWithoutNote)
{
    TempDir home;
    home.makeDir("Library/Caches/com.example.App");
    FaultPlan plan;
    plan.refuse(home / "Library/Caches", EACCES);
    const auto scope = plan.install();
    const ScanResult result = AppCachesSource().scan(contextFor(home.path()));
    EXPECT_TRUE(result.items.empty());
    EXPECT_TRUE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(AppCachesSource, ManyFoldersMeasuredOnTheScansThreadsGiveTheSameItems)
{
    TempDir home;
    // Mostly small folders that combine, a few large enough to stand alone, and an empty one.
    for (int i = 0; i < 40; ++i)
        home.writeFile("Library/Caches/com.example.app" + std::to_string(i) + "/data", std::string(std::size_t(i % 13 == 0 ? 1'100'000 : i * 300), 'x'));
    // Folders 0, 13, 26 and 39 get 1,100,000 bytes and stand alone; the others hold between 300
    // and 11,400 bytes. This scan without a pool is the reference for the one with threads.
    const ScanResult alone = AppCachesSource().scan(contextFor(home.path()));
    ASSERT_GE(alone.items.size(), 4u);

    WalkPool pool(WalkPool::Limits{4, 4});
    ScanContext context = contextFor(home.path());
    // The context holds a plain pointer, so the pool has to outlive the scans below. Comparing
    // whole results means that neither the order of items nor the sums may depend on which thread
    // finishes first.
    context.pool = &pool;
    EXPECT_EQ(AppCachesSource().scan(context), alone);

    // Stopped before it begins: nothing measured, and the answer says it is incomplete.
    std::stop_source stop;
    stop.request_stop();
    context.stopToken = stop.get_token();
    const ScanResult stopped = AppCachesSource().scan(context);
    EXPECT_TRUE(stopped.items.empty());
    EXPECT_TRUE(stopped.partial);
}
