/*
 * Runs the browser cache scan on made-up home folders and checks which browsers and Firefox
 * profiles become items, when they are locked and how read errors are reported. Folders decide
 * whether an item exists; the fake process table then decides whether it is locked. Items are
 * looked up by id after the scan, and read errors come from a FaultPlan that holds while its scope
 * is alive.
 */
#include "EverydayFixtures.h"

#include "sources/BrowserCachesSource.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

TEST(BrowserCachesSource, OneItemPerInstalledBrowserAndPerFirefoxProfile)
{
    TempDir home;
    home.writeFile("Library/Caches/com.apple.Safari/Cache.db", "x");
    home.makeDir("Library/Caches/Google"); // Chrome itself missing
    home.writeFile("Library/Caches/BraveSoftware/elsewhere/data", "x");
    // The link leads to a folder with real data, and still no Brave item is expected: a linked
    // cache folder is not followed, since its content lies somewhere else.
    fs::create_directory_symlink(home / "Library/Caches/BraveSoftware/elsewhere",
                                 home / "Library/Caches/BraveSoftware/Brave-Browser");
    const fs::path profiles = home.makeDir("Library/Caches/Firefox/Profiles");
    // Profiles are written in the order b, a and expected as a, b, so the result does not depend
    // on the order of creation. The hidden folder, the stray file and the empty profile below give
    // no item.
    home.writeFile("Library/Caches/Firefox/Profiles/b.default/cache2/entry", "x");
    home.writeFile("Library/Caches/Firefox/Profiles/a.dev/cache2/entry", "x");
    home.writeFile("Library/Caches/Firefox/Profiles/.tmp/entry", "x");
    home.writeFile("Library/Caches/Firefox/Profiles/stray-file", "x");
    home.makeDir("Library/Caches/Firefox/Profiles/empty.profile");
    home.writeFile("Library/Caches/company.thebrowser.Browser/x", "x");

    const ScanResult result = BrowserCachesSource().scan(contextFor(home.path()));
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"browserCaches.arc", "browserCaches.firefox.a.dev",
                                    "browserCaches.firefox.b.default", "browserCaches.safari"}));
    const ScanItem* safari = findItem(result.items, "browserCaches.safari");
    EXPECT_EQ(safari->title, "Safari cache");
    EXPECT_EQ(safari->action, ActionKind::removeRegenerable("browserCaches.safari"));
    EXPECT_EQ(safari->safety, SafetyLevel::green);
    EXPECT_EQ(safari->explanation.what, "Pages, images and scripts that Safari saves so sites load faster.");
    const ScanItem* profile = findItem(result.items, "browserCaches.firefox.a.dev");
    EXPECT_EQ(profile->title, "Firefox cache (a.dev)");
    // The item covers the whole profile folder below Caches, not just the "cache2" folder inside
    // it.
    EXPECT_EQ(profile->urls, (std::vector<fs::path>{profiles / "a.dev"}));
    // The profile name is part of the id only. The action names the rule for Firefox, which is the
    // same for each profile.
    EXPECT_EQ(profile->action, ActionKind::removeRegenerable("browserCaches.firefox"));
    EXPECT_FALSE(result.partial);
}

TEST(BrowserCachesSource, RunningOrUncheckableBrowserLocksItsCache)
{
    TempDir home;
    home.writeFile("Library/Caches/com.apple.Safari/Cache.db", "x");
    home.writeFile("Library/Caches/Google/Chrome/Cache.db", "x");

    auto running = std::make_shared<FakeProcessInspector>();
    // A browser counts as running when an executable path inside its app bundle is in the process
    // table. Chrome is not in the table and must stay unlocked in the same scan.
    running->setProcessTable({{7, "/Applications/Safari.app/Contents/MacOS/Safari"}});
    ScanResult result = BrowserCachesSource().scan(contextFor(home.path(), running));
    EXPECT_EQ(findItem(result.items, "browserCaches.safari")->lockReason,
              "Safari is running. Close it to clean this up.");
    EXPECT_EQ(findItem(result.items, "browserCaches.safari")->safety, SafetyLevel::locked);
    EXPECT_EQ(findItem(result.items, "browserCaches.chrome")->lockReason, std::nullopt);

    auto unknown = std::make_shared<FakeProcessInspector>();
    // When the process table cannot be read, the scan must not take that for "not running". Each
    // cache is locked, with a text that names the check that failed and not a running browser.
    unknown->setProcessTableUnknown();
    result = BrowserCachesSource().scan(contextFor(home.path(), unknown));
    EXPECT_EQ(findItem(result.items, "browserCaches.safari")->lockReason,
              "Could not check whether Safari is running. Locked until the next scan.");
    EXPECT_EQ(findItem(result.items, "browserCaches.chrome")->lockReason,
              "Could not check whether Google Chrome is running. Locked until the next scan.");
}

TEST(BrowserCachesSource, BrowsersWithoutCachesAreNeverAskedAbout)
{
    TempDir home;
    home.makeDir("Library/Caches/com.apple.Safari"); // empty: no item
    auto processes = std::make_shared<FakeProcessInspector>();
    const ScanResult result = BrowserCachesSource().scan(contextFor(home.path(), processes));
    EXPECT_TRUE(result.items.empty());
    // The process table is read only once there is a cache to judge, so a home without browser
    // caches costs no query.
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::processPaths), 0);
}

TEST(BrowserCachesSource, UnreadableCacheOrProfileListMakesThePartialResult)
{
    TempDir home;
    home.writeFile("Library/Caches/com.apple.Safari/ok", "x");
    home.makeDir("Library/Caches/com.apple.Safari/locked");
    home.writeFile("Library/Caches/Google/Chrome/ok", "x");
    home.makeDir("Library/Caches/Google/Chrome/broken");
    home.makeDir("Library/Caches/Firefox/Profiles");

    FaultPlan plan;
    // Only a folder inside the cache is refused. The file "ok" beside it is still counted, which
    // is why the size is above zero although the item is locked.
    plan.refuse(home / "Library/Caches/com.apple.Safari/locked", EACCES);
    {
        const auto scope = plan.install();
        const ScanResult result = BrowserCachesSource().scan(contextFor(home.path()));
        EXPECT_EQ(findItem(result.items, "browserCaches.safari")->lockReason,
                  PlatformLabels::keyHere(QStringLiteral("Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it.")));
        EXPECT_GT(findItem(result.items, "browserCaches.safari")->size, 0);
        EXPECT_TRUE(result.partial);
        EXPECT_TRUE(result.errors.empty());
    }
    // Safari's EACCES refusal stays in the plan for the second scan but adds no note, so two notes
    // are expected for three unreadable places.
    plan.refuse(home / "Library/Caches/Google/Chrome/broken", EIO);
    // The profile list cannot be read at all, so there is no Firefox item that could carry a lock
    // reason. The note and the partial flag are what tell the user.
    plan.refuse(home / "Library/Caches/Firefox/Profiles", EIO);
    const auto scope = plan.install();
    const ScanResult result = BrowserCachesSource().scan(contextFor(home.path()));
    EXPECT_EQ(findItem(result.items, "browserCaches.chrome")->lockReason,
              PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")));
    EXPECT_TRUE(result.partial);
    // Once per browser that could not be read: Chrome and the Firefox profile list.
    EXPECT_EQ(result.errors,
              (std::vector<QString>{"Some folders could not be read.", "Some folders could not be read."}));
}
