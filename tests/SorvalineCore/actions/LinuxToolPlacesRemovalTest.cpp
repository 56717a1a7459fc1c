// What a source offers where a tool's setting moves its folder, on Linux, stays safe from the scan to
// the removal: a moved folder must be a real folder of the user's, never a link, the home or a system folder.
#include "actions/ItemRevalidator.h"
#include "actions/RegenerableRemoval.h"
#include "model/RegenerableCatalog.h"
#include "rules/RegenerablePaths.h"
#include "scan/ScanContext.h"
#include "sources/ClaudeDesktopSource.h"
#include "sources/CursorSource.h"
#include "sources/EditorCacheSource.h"
#include "sources/LogsSource.h"
#include "sources/PackageCacheSource.h"
#include "system/SizeMeasurer.h"
#include "texts/CopyActions.h"
#include "texts/CopyEverydaySources.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "KilledChild.h"
#include "StoreFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace sorvaline;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// A home and a folder outside it, with helpers that run a scan and a removal from the same layout.
// Both helpers discover the roots again on each call, so a change made on disk between the two is
// seen by the second.
struct LinuxHome {
    // Stays first, since the two folders below are created inside it during initialisation.
    test::TempDir tmp;
    fs::path home = tmp.makeDir("home");
    fs::path outside = tmp.makeDir("out");
    std::shared_ptr<test::FakeProcessInspector> processes = std::make_shared<test::FakeProcessInspector>();

    // Only the given variables count as set. An empty environment gives the default Linux places.
    PlatformLayout layout(const PlatformLayout::Environment& environment) const
    {
        return PlatformLayout::forLinux(home, "/", environment);
    }
    // The default source is a temporary that lives until the calling expression ends, which is
    // long enough because the items are returned by value.
    std::vector<ScanItem> scan(const PlatformLayout& layout, const ScanSource& source = PackageCacheSource()) const
    {
        const ScanContext context =
            ScanContext::make(home, std::make_shared<test::FakeShell>(), processes, QDateTime::currentDateTimeUtc(), true,
                              ScanOptions::standard(), RegenerableRoots::discover(home, layout), layout);
        return source.scan(context).items;
    }
    // Expects an item whose action is a regenerable removal with a pattern from the catalog; a
    // quarantine item does not fit here. The removal's clock is 365 days ahead, so files the test
    // has just written are a year old by it.
    std::expected<std::int64_t, ActionError> remove(const ScanItem& item, const PlatformLayout& layout) const
    {
        const auto pattern = RegenerableCatalog::pattern(item.action.get<ActionKind::RemoveRegenerable>()->patternID);
        EXPECT_TRUE(pattern.has_value());
        return RegenerableRemoval(RegenerableRoots::discover(home, layout), processes,
                                  [] { return QDateTime::currentDateTimeUtc().addDays(365); })
            .remove(item, *pattern);
    }
};

// Looks each pattern up once and keeps it. The returned reference stays good while later calls add
// patterns, because a std::map does not move its elements. The id must be in the catalog.
const RegenerablePattern& patternOf(const char* id)
{
    static std::map<std::string, RegenerablePattern> patterns;
    // Inserts an empty pattern only when the id is new, and `added` tells whether it still has to
    // be filled in. The key is a std::string, so equal ids share one entry whatever pointer they
    // came in by.
    auto [it, added] = patterns.try_emplace(id);
    if (added)
        it->second = *RegenerableCatalog::pattern(QString::fromLatin1(id));
    return it->second;
}

// The source's one item, at `expected`, is offered again by a fresh scan; once `moved` (the folder a setting
// names) is swapped for a link, it is not; put back, it is quarantined from its place.
void expectRevalidatedAndQuarantined(test::StoreFixture& store, const PlatformLayout& layout,
                                     const std::shared_ptr<const ScanSource>& source, const fs::path& moved,
                                     const fs::path& expected)
{
    // Called again for every scan, so each one rediscovers the roots and sees the folder as it is
    // at that moment, link or not.
    auto makeContext = [&] {
        return ScanContext::make(store.home, std::make_shared<test::FakeShell>(),
                                 std::make_shared<test::FakeProcessInspector>(), QDateTime::currentDateTimeUtc(), true,
                                 ScanOptions::standard(), RegenerableRoots::discover(store.home, layout), layout);
    };
    const auto items = source->scan(makeContext()).items;
    // A failed assertion leaves only this helper, not the test that called it. It is needed here
    // because the first item is used throughout.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].urls, std::vector<fs::path>{expected});
    // These items are moved into the quarantine store, not deleted by pattern, which is why the
    // helper finishes with the store and not with a RegenerableRemoval.
    EXPECT_TRUE(items[0].action.is<ActionKind::Quarantine>());
    // Builds a new revalidator each time and always passes the item from the first scan, the way
    // an item shown earlier is checked again later. An empty result means it is still offered.
    auto revalidated = [&] {
        ItemRevalidator revalidator({source}, makeContext, [] { return QDateTime::currentDateTimeUtc(); });
        return revalidator.revalidate(items[0]);
    };
    EXPECT_EQ(revalidated(), std::nullopt);
    // Swapped for a link after the scan: the fresh scan no longer offers it.
    fs::rename(moved, store.tmp / "out/real");
    // The link leads to the very same data, so the contents reached through the old path are
    // unchanged. The refusal that follows can only come from the path now being a link.
    fs::create_directory_symlink(store.tmp / "out/real", moved);
    EXPECT_NE(revalidated(), std::nullopt);
    // Removes the link itself, not the folder it leads to. It has to go first, because a folder
    // cannot be renamed onto a link.
    fs::remove(moved);
    fs::rename(store.tmp / "out/real", moved);

    // Quarantining comes last, with the real folder back in its place, since it takes the item's
    // data away from there.
    auto quarantine = store.open();
    ASSERT_NE(quarantine, nullptr);
    ASSERT_TRUE(quarantine->quarantine(items[0]).has_value());
    EXPECT_FALSE(fs::exists(expected));
}

} // namespace

// The plain case the refusals below are measured against: a real folder outside the home, named by
// the tool's setting, is both offered and deleted at that place.
TEST(LinuxToolPlacesRemoval, AMovedCacheOutsideTheHomeIsFoundAndRemovedThroughItsPlace)
{
    LinuxHome f;
    f.tmp.writeFile("out/gocache/00/a", std::string(9000, 'x'));
    const PlatformLayout layout = f.layout({{"GOCACHE", (f.outside / "gocache").native()}});
    const auto items = f.scan(layout);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].urls, std::vector<fs::path>{f.outside / "gocache"});
    ASSERT_TRUE(f.remove(items[0], layout).has_value());
    EXPECT_FALSE(fs::exists(f.outside / "gocache"));
}

// The swap comes after the scan, so the item was right when it was made and only the removal's own
// check can catch the change.
TEST(LinuxToolPlacesRemoval, AMovedCacheSwappedForALinkAfterTheScanIsRefused)
{
    LinuxHome f;
    f.tmp.writeFile("out/gocache/00/a", "x");
    f.tmp.writeFile("home/precious/keep", "keep");
    const PlatformLayout layout = f.layout({{"GOCACHE", (f.outside / "gocache").native()}});
    const auto items = f.scan(layout);
    ASSERT_EQ(items.size(), 1u);
    fs::rename(f.outside / "gocache", f.outside / "moved");
    // The link leads to a folder of the user's in the home. A removal that followed it would
    // delete the file "keep", which the last check looks for.
    fs::create_directory_symlink(f.home / "precious", f.outside / "gocache");
    // Compares the exact error, so a refusal for some other reason would not pass.
    EXPECT_EQ(f.remove(items[0], layout).error(), ActionError::locked(Copy::itemChangedSinceScan()));
    EXPECT_TRUE(fs::exists(f.home / "precious/keep"));
}

// Each setting is tried in two ways: a scan with it must offer nothing, and a path made up to fit
// it must not match the pattern either, because an item need not come from a scan.
TEST(LinuxToolPlacesRemoval, SettingsNamingLinksTheHomeOrSystemFoldersOfferNothingAndMatchNothing)
{
    struct Case {
        const char* name;
        const char* variable;
        // Also creates the files and links the case needs, so it has to run before the scan and
        // before `url` is used.
        std::function<fs::path(const LinuxHome&)> folder; // the setting's value
        const char* pattern;
        // Usually the named folder itself. For CARGO_HOME it is the registry folder below it, as
        // that is the part the cargo case would remove.
        std::function<fs::path(const LinuxHome&)> url;    // what a forged item would name
    };
    const Case cases[] = {
        {"a link to a folder", "GOCACHE",
         [](const LinuxHome& f) {
             f.tmp.writeFile("out/real/00/a", "x");
             fs::create_directory_symlink(f.outside / "real", f.outside / "link");
             return f.outside / "link";
         },
         "packageCaches.gobuild", [](const LinuxHome& f) { return f.outside / "link"; }},
        {"a folder below a link", "GOCACHE",
         [](const LinuxHome& f) {
             f.tmp.writeFile("out/real/cache/00/a", "x");
             fs::create_directory_symlink(f.outside / "real", f.outside / "via");
             // The last folder, "cache", is a real one and only its parent "via" is a link, so a
             // check of the final path component alone would miss it.
             return f.outside / "via/cache";
         },
         "packageCaches.gobuild", [](const LinuxHome& f) { return f.outside / "via/cache"; }},
        {"the home", "PIP_CACHE_DIR",
         [](const LinuxHome& f) {
             // Puts a file in pip's default place as well. The scan is still expected to be empty,
             // so a refused PIP_CACHE_DIR does not lead back to ~/.cache/pip.
             f.tmp.writeFile("home/.cache/pip/a", "x");
             return f.home;
         },
         "packageCaches.pip", [](const LinuxHome& f) { return f.home; }},
        {"the home, spelt with a slash", "PIP_CACHE_DIR", [](const LinuxHome& f) { return fs::path(f.home.native() + "/"); },
         "packageCaches.pip", [](const LinuxHome& f) { return f.home; }},
        {"the folder holding the home", "CARGO_HOME", [](const LinuxHome& f) { return f.tmp.path(); },
         "packageCaches.cargo", [](const LinuxHome& f) { return f.tmp.path() / "registry"; }},
        {"the root", "GOCACHE", [](const LinuxHome&) { return fs::path("/"); }, "packageCaches.gobuild",
         [](const LinuxHome&) { return fs::path("/"); }},
        {"a system folder", "GOCACHE", [](const LinuxHome&) { return fs::path("/usr/share"); }, "packageCaches.gobuild",
         [](const LinuxHome&) { return fs::path("/usr/share"); }},
        {"a top-level folder", "UV_CACHE_DIR", [](const LinuxHome&) { return fs::path("/tmp"); }, "packageCaches.uv",
         [](const LinuxHome&) { return fs::path("/tmp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxHome f;
        // Evaluating `folder` here puts the case's files and links on disk before the scan in the
        // next statement.
        const PlatformLayout layout = f.layout({{c.variable, c.folder(f).native()}});
        EXPECT_TRUE(f.scan(layout).empty());
        EXPECT_FALSE(RegenerablePaths::stillMatches(c.url(f), patternOf(c.pattern), RegenerableRoots::discover(f.home, layout)));
    }
}

// The folder lies where the first test's moved cache was accepted and holds the same layout, so
// the owner is the difference that makes it unusable.
TEST(LinuxToolPlacesRemoval, AMovedFolderOfAnotherUserIsNeitherOfferedNorRemoved)
{
    // Changing a folder's owner needs root, so an ordinary test run skips this test instead of
    // failing it.
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    LinuxHome f;
    f.tmp.writeFile("out/gocache/00/a", "x");
    // Changes the owner of the cache folder alone; the file in it and the folder above keep
    // theirs. The owner of the named folder is thus enough for a refusal.
    ASSERT_EQ(::chown((f.outside / "gocache").c_str(), 65534, 65534), 0);
    const PlatformLayout layout = f.layout({{"GOCACHE", (f.outside / "gocache").native()}});
    EXPECT_TRUE(f.scan(layout).empty());
    EXPECT_FALSE(RegenerablePaths::stillMatches(f.outside / "gocache", patternOf("packageCaches.gobuild"),
                                                RegenerableRoots::discover(f.home, layout)));
}

// Sets each pattern against places it must accept and near misses it must not. ~/.cache/pip, for
// example, belongs to the pip pattern and is refused by the general app cache pattern, so one
// folder is not claimed by two sources.
TEST(LinuxToolPlacesRemoval, PatternsMatchOnlyTheLinuxPlacesAndNeverAnotherSourcesFolder)
{
    LinuxHome f;
    // Every path ends in a file, so the folders above it exist as real ones. The macOS places are
    // created too: their refusal then cannot be put down to a missing folder.
    for (const char* file : {".cache/someapp/a", ".cache/pip/a", ".cache/google-chrome/a", ".cache/Google/Chrome/a",
                             ".cache/mozilla/firefox/p.default/a", ".cache/JetBrains/a", ".local/state/app/logs/a",
                             ".local/state/app/app.log", ".local/state/app/history", ".var/app/org.x.Y/cache/a",
                             "Library/Caches/pip/a", ".local/state/app/.sorvaline-removing-1/a",
                             ".local/state/.sorvaline-removing-2/a", ".local/state/app/logs/.sorvaline-removing-3/a",
                             ".npm/.sorvaline-removing-4/a", ".npm/_logs/a",
                             "Library/Logs/JetBrains/IntelliJIdea2024.1/a", ".cache/JetBrains/IntelliJIdea2024.1/log/a",
                             "Library/Logs/Google/AndroidStudio2024.1/a", "Library/Caches/com.todesktop.230313mzl4w4u92/a",
                             ".config/Cursor/Cache/a"})
        f.tmp.writeFile(fs::path("home") / file, "x");
    // Has the name of a leftover and lies beside npm's logs, exactly where a real leftover is
    // accepted, but it is a link. Its case below must be refused while its neighbour ending in 4
    // matches.
    fs::create_directory_symlink(f.home / ".npm/_logs", f.home / ".npm/.sorvaline-removing-5");
    const RegenerableRoots roots = RegenerableRoots::discover(f.home, f.layout({}));
    // The leftover cases turn on position: beside a log folder, as in .local/state/app, the hidden
    // name matches logs.user. Directly in the state folder or inside the logs folder it does not,
    // and npm's cache pattern and the app cache pattern do not claim it either.
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"appCaches.thirdParty", ".cache/someapp", true},
        {"appCaches.thirdParty", ".cache/pip", false},
        {"appCaches.thirdParty", ".cache/google-chrome", false},
        {"appCaches.thirdParty", ".cache/JetBrains", false},
        {"appCaches.thirdParty", ".cache", false},
        {"appCaches.container", ".var/app/org.x.Y/cache", true},
        {"packageCaches.pip", ".cache/pip", true},
        {"packageCaches.pip", "Library/Caches/pip", false},
        {"browserCaches.chrome", ".cache/google-chrome", true},
        {"browserCaches.chrome", ".cache/Google/Chrome", false},
        {"browserCaches.firefox", ".cache/mozilla/firefox/p.default", true},
        {"browserCaches.firefox", ".cache/mozilla/firefox", false},
        {"logs.user", ".local/state/app/logs", true},
        {"logs.user", ".local/state/app/app.log", true},
        {"logs.user", ".local/state/app/history", false},
        {"logs.user", ".local/state/app", false},
        // What an interrupted log removal left beside a log folder, and nowhere else.
        {"logs.user", ".local/state/app/.sorvaline-removing-1", true},
        {"logs.user", ".npm/.sorvaline-removing-4", true},
        {"logs.user", ".npm/.sorvaline-removing-5", false},
        {"logs.user", ".local/state/.sorvaline-removing-2", false},
        {"logs.user", ".local/state/app/logs/.sorvaline-removing-3", false},
        {"packageCaches.npm", ".npm/.sorvaline-removing-4", false},
        {"appCaches.thirdParty", ".local/state/app/.sorvaline-removing-1", false},
        // The IDEs log inside their caches here, and Cursor keeps its caches in its configuration folder.
        {"editors.jetbrains.logs", "Library/Logs/JetBrains/IntelliJIdea2024.1", false},
        {"editors.jetbrains.logs", ".cache/JetBrains/IntelliJIdea2024.1", false},
        {"editors.androidStudio.logs", "Library/Logs/Google/AndroidStudio2024.1", false},
        {"cursor.appCaches", "Library/Caches/com.todesktop.230313mzl4w4u92", false},
        {"cursor.cache", ".config/Cursor/Cache", true},
    };
    // Does not stop at the first mismatch, so one run shows every pattern that has drifted, with
    // its path.
    for (const auto& c : cases)
        EXPECT_EQ(RegenerablePaths::stillMatches(f.home / c.path, patternOf(c.pattern), roots), c.matches)
            << c.pattern << " " << c.path;
}

// The setting names the cache itself, so the folder swapped for a link and the item's folder are
// the same, and both arguments to the helper are `modules`.
TEST(LinuxToolPlacesRemoval, AMovedModuleCacheIsRevalidatedThroughItsPlaceAndQuarantinedFromOutsideTheHome)
{
    test::StoreFixture store;
    const fs::path modules = store.tmp.makeDir("out/gomod");
    store.tmp.writeFile("out/gomod/cache/download/a.zip", std::string(9000, 'x'));
    expectRevalidatedAndQuarantined(store, PlatformLayout::forLinux(store.home, "/", {{"GOMODCACHE", modules.native()}}),
                                    std::make_shared<PackageCacheSource>(), modules, modules);
}

// The editors', Cursor's and Claude Desktop's caches in a configuration folder the user moved out of the
// home are found and removed there; swapped for a link after the scan, they are refused.
TEST(LinuxToolPlacesRemoval, CachesInAMovedConfigurationFolderAreRemovedThereAndRecheckedAtRemoval)
{
    // Folder names with spaces, such as "Code - Insiders" and "Code Cache", are included so that a
    // path is taken whole.
    const struct {
        const char* name;
        std::shared_ptr<const ScanSource> source;
        // Joined to out/config, the value of XDG_CONFIG_HOME, and not to the home's own .config.
        const char* folder; // in the configuration folder
        QString id;
    } cases[] = {
        {"VS Code", std::make_shared<EditorCacheSource>(), "Code/CachedData", u"editors.vscode.cachedData"_s},
        {"VS Code Insiders", std::make_shared<EditorCacheSource>(), "Code - Insiders/logs", u"editors.vscodeInsiders.logs"_s},
        {"Cursor", std::make_shared<CursorSource>(), "Cursor/Code Cache", u"cursor.codeCache"_s},
        {"Claude Desktop", std::make_shared<ClaudeDesktopSource>(SourceID::claudeDesktop, false), "Claude/GPUCache", u"claudeDesktop.gpuCache"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxHome f;
        const fs::path folder = f.outside / "config" / c.folder;
        f.tmp.writeFile(folder / "data_1", std::string(9000, 'x'));
        f.tmp.writeFile("home/precious/keep", "keep");
        const PlatformLayout layout = f.layout({{"XDG_CONFIG_HOME", (f.outside / "config").native()}});
        const auto items = f.scan(layout, *c.source);
        // Searched by id, because a source may offer several items and their order is not what
        // this test is about.
        const auto item = std::find_if(items.begin(), items.end(), [&](const ScanItem& i) { return i.id == c.id; });
        ASSERT_NE(item, items.end());
        EXPECT_EQ(item->urls, std::vector<fs::path>{folder});

        // Only the cache folder is swapped, deep inside the moved configuration folder, which
        // stays real. The removal must therefore check the item's own folder and not just the base
        // folder the setting names.
        fs::rename(folder, f.outside / "moved");
        fs::create_directory_symlink(f.home / "precious", folder);
        EXPECT_EQ(f.remove(*item, layout).error(), ActionError::locked(Copy::itemChangedSinceScan()));
        EXPECT_TRUE(fs::exists(f.home / "precious/keep"));
        // Deletes the link, leaving "precious" alone, and frees the name so the real folder can be
        // moved back to it.
        fs::remove(folder);
        fs::rename(f.outside / "moved", folder);

        // The same item, refused a moment ago, is accepted once the real folder is back. The
        // refusal depended on the state of the disk and left the data whole.
        ASSERT_TRUE(f.remove(*item, layout).has_value());
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(fs::exists(f.home / "precious/keep"));
    }
}

// A configuration or cache folder that is a link, or lies below one, is read for nobody's caches.
TEST(LinuxToolPlacesRemoval, AMovedBaseFolderReachedThroughALinkOffersNoEditorCache)
{
    // The link is either the base folder itself or a folder above it. In both forms the cache
    // behind it is real, so a scan that followed links would find it.
    const struct {
        const char* name;
        const char* variable;
        const char* link;   // the base folder the setting names, in the outside folder
        const char* folder; // the cache, below the base folder
        // Null for the IDE's caches: they are quarantined, not removed by a pattern, so there is
        // no pattern to ask.
        const char* pattern;
    } cases[] = {
        {"configuration folder a link", "XDG_CONFIG_HOME", "config", "Code/Cache", "editors.vscode.cache"},
        {"configuration folder below a link", "XDG_CONFIG_HOME", "via/config", "Cursor/Cache", "cursor.cache"},
        {"cache folder a link", "XDG_CACHE_HOME", "cache", "JetBrains/IntelliJIdea2024.1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxHome f;
        const fs::path real = f.outside / "real";
        f.tmp.writeFile(real / c.folder / "data_1", "x");
        const fs::path base = f.outside / c.link;
        // Tells the two forms apart. For "via/config" the parent is out/via, not out, so "via"
        // becomes a link back to out and the real folder is renamed to out/config; out/via/config
        // then leads to it. For "config" the base itself is made a link to out/real.
        if (base.parent_path() != f.outside) {
            fs::create_directory_symlink(f.outside, f.outside / "via");
            fs::rename(real, f.outside / "config");
        } else {
            fs::create_directory_symlink(real, base);
        }
        const PlatformLayout layout = f.layout({{c.variable, base.native()}});
        // Both sources run in every case, so a base folder reached by a link must be left alone by
        // each of them, not just by the one whose cache was written.
        for (const auto& source : std::vector<std::shared_ptr<const ScanSource>>{
                 std::make_shared<EditorCacheSource>(), std::make_shared<CursorSource>()})
            EXPECT_TRUE(f.scan(layout, *source).empty());
        if (c.pattern) {
            EXPECT_FALSE(RegenerablePaths::stillMatches(base / c.folder, patternOf(c.pattern),
                                                        RegenerableRoots::discover(f.home, layout)));
        }
    }
}

// An IDE's caches in a moved cache folder are re-checked through their place and quarantined from there.
TEST(LinuxToolPlacesRemoval, AnIDEsCachesInAMovedCacheFolderAreRevalidatedAndQuarantinedFromThere)
{
    // Unlike the module cache, the setting here names a folder above the item. The helper swaps
    // the whole cache folder for a link, so the IDE's folder stays real and the refusal has to
    // come from the link above it.
    test::StoreFixture store;
    const fs::path cache = store.tmp.makeDir("out/cache");
    store.tmp.writeFile("out/cache/JetBrains/IntelliJIdea2024.1/caches/content.dat", std::string(9000, 'x'));
    expectRevalidatedAndQuarantined(store, PlatformLayout::forLinux(store.home, "/", {{"XDG_CACHE_HOME", cache.native()}}),
                                    std::make_shared<EditorCacheSource>(), cache,
                                    cache / "JetBrains/IntelliJIdea2024.1");
}

// A log removal killed between moving a log aside and deleting it leaves the log under a hidden name beside
// its place; the next scan offers it as the leftovers item, and removing that re-checks and deletes it.
TEST(LinuxToolPlacesRemoval, AnInterruptedLogRemovalsLeftoversAreOfferedAgainAndRemoved)
{
    const struct {
        const char* name;
        // The first part of the path picks the place, so it has to agree with `moved`: "home/..."
        // lies in a default place, "out/..." is found only when the settings point there.
        const char* log;    // below the home, or below the folder outside it ("out/...")
        // Differs from `log` when the whole logs folder is the item; for a single log file the two
        // are the same path.
        const char* target; // the folder or file the killed removal moved aside
        bool moved;
    } cases[] = {
        {"an app's logs folder in the state folder", "home/.local/state/someapp/logs/a.log",
         "home/.local/state/someapp/logs", false},
        {"an app's log file in the state folder", "home/.local/state/tool/run.log", "home/.local/state/tool/run.log",
         false},
        {"npm's logs", "home/.npm/_logs/debug-0.log", "home/.npm/_logs", false},
        {"an app's logs folder in a moved state folder", "out/state/someapp/logs/a.log", "out/state/someapp/logs", true},
        {"npm's logs in a moved npm folder", "out/npm/_logs/debug-0.log", "out/npm/_logs", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxHome f;
        f.tmp.writeFile(c.log, std::string(1'500'000, 'x'));
        // A file that is no log, written beside the logs both in the home and outside it. It must
        // outlive the interrupted removal and the one that cleans up after it.
        f.tmp.writeFile("home/.local/state/someapp/settings.json", "keep");
        f.tmp.writeFile("out/state/someapp/settings.json", "keep");
        PlatformLayout::Environment environment;
        // Both variables are set together, though each moved case needs only one of them, so the
        // two cases can share one environment.
        if (c.moved)
            environment = {{"XDG_STATE_HOME", (f.outside / "state").native()}, {"npm_config_cache", (f.outside / "npm").native()}};
        const PlatformLayout layout = f.layout(environment);
        const fs::path target = f.tmp.path() / c.target;
        const auto items = f.scan(layout, LogsSource());
        // Found by the path it covers, since the cases are about different log items and the table
        // gives no ids for them.
        const auto item = std::find_if(items.begin(), items.end(), [&](const ScanItem& i) {
            return std::find(i.urls.begin(), i.urls.end(), target) != i.urls.end();
        });
        ASSERT_NE(item, items.end());

        // The code below kills its own process, so it has to run in a child for the test to go on.
        // What the child did to the files remains, and the parent examines it afterwards.
        test::runUntilKilled([&] {
            RemovalHooks hooks = RemovalHooks::live();
            hooks.rename = [&](const ItemLocation& from, const ItemLocation& to) {
                // The real rename is done first and the kill follows, which leaves the log moved
                // aside but not yet deleted. Killing before it would leave the log in its place,
                // with no leftover to find.
                const std::int32_t renamed = renameExclusive(from, to);
                // SIGKILL cannot be caught, so no destructor or cleanup runs in the child. Renames
                // of other paths go through as usual.
                if (from.path == target)
                    ::kill(::getpid(), SIGKILL);
                return renamed;
            };
            const auto pattern = RegenerableCatalog::pattern(item->action.get<ActionKind::RemoveRegenerable>()->patternID);
            const auto removed = RegenerableRemoval(RegenerableRoots::discover(f.home, layout), f.processes,
                                                    [] { return QDateTime::currentDateTimeUtc().addDays(365); }, hooks)
                                     .remove(*item, *pattern);
            // Reached only if the hook did not kill the process, for instance because the removal
            // was refused first; the reason is then printed.
            ADD_FAILURE() << "not interrupted: " << (removed ? "removed" : removed.error().reason.toStdString());
        });
        // Looks at the name itself without following a link, so even a dangling link left at the
        // old place would count as still there.
        ASSERT_FALSE(fs::exists(fs::symlink_status(target)));
        // The hidden name is not known in advance, so it is found by its prefix in the folder that
        // held the log. Exactly one is expected, and the checks below index it.
        std::vector<fs::path> hidden;
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
            if (entry.path().filename().native().starts_with(removalLeftoverPrefix))
                hidden.push_back(entry.path());
        ASSERT_EQ(hidden.size(), 1u);

        const auto again = f.scan(layout, LogsSource());
        const auto leftovers = std::find_if(again.begin(), again.end(), [](const ScanItem& i) { return i.id == "logs.leftovers"; });
        ASSERT_NE(leftovers, again.end());
        EXPECT_EQ(leftovers->urls, hidden);
        EXPECT_EQ(leftovers->title, Copy::leftoversTitle());
        EXPECT_EQ(leftovers->explanation.what, Copy::filesEarlierCleanupMoved());
        EXPECT_EQ(leftovers->explanation.ifRemoved, Copy::removedNowNothingElse());
        // The pattern is logs.user for npm's logs as well: a leftover is removed under the same
        // pattern wherever it was left.
        EXPECT_EQ(leftovers->action, ActionKind::removeRegenerable(u"logs.user"_s));
        EXPECT_EQ(leftovers->safety, SafetyLevel::green);
        // The size must equal a direct measurement of the space the hidden entry takes up on disk,
        // so the leftovers item reports what its removal would free.
        EXPECT_EQ(leftovers->size, SizeMeasurer::measure(hidden[0]).allocatedBytes);

        ASSERT_TRUE(f.remove(*leftovers, layout).has_value());
        // Checks the hidden name itself, again without following links, so nothing at all may
        // remain under it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(hidden[0])));
        EXPECT_TRUE(fs::exists(f.home / ".local/state/someapp/settings.json"));
        EXPECT_TRUE(fs::exists(f.outside / "state/someapp/settings.json"));
        // A third scan shows the cycle has ended: removing the leftovers must not leave new ones
        // behind to be offered next time.
        const auto after = f.scan(layout, LogsSource());
        EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const ScanItem& i) { return i.id == "logs.leftovers"; }));
    }
}
