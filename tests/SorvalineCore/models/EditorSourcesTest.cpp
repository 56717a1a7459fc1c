/*
 * Checks which cache and log folders the Cursor and VS Code scans offer, with which ids, texts,
 * actions and locks, and how folder paths written in the macOS layout map to Linux places. The
 * scan tests build a temporary home, wrap it in a context, run CursorSource or EditorCacheSource
 * over it and compare the returned items. Running processes enter through the context and read
 * failures through a FaultPlan, so no editor has to be installed. The Linux test also follows the
 * items on to the removal side, by asking RegenerablePaths whether the scanned folders match the
 * patterns named in their actions.
 */
#include "ModelsFixtures.h"

#include "model/RegenerableCatalog.h"
#include "rules/RegenerablePaths.h"
#include "sources/CursorSource.h"
#include "sources/EditorCacheSource.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Relative to the home folder. The same text builds the fixture and the expected url, so the two
// cannot drift apart.
const QString cursorAppCaches = "Library/Caches/com.todesktop.230313mzl4w4u92";
// Goes through PlatformLabels::keyHere rather than standing as a bare literal, so the expected
// lock reason is whatever wording keyHere gives on the platform running the test.
const QString fullDiskAccessLock = PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it."));

// Puts one file into four Cursor folders below the given home. The app-caches folder is left out,
// so a test with this layout must expect four items and no cursor.appCaches.
void layOutCursor(const TempDir& home)
{
    // Folder names on disk and item ids differ: "Code Cache", with its space, is expected back as
    // cursor.codeCache.
    for (const char* folder : {"Cache", "CachedData", "Code Cache", "GPUCache"})
        home.writeFile(fs::path("Library/Application Support/Cursor") / folder / "data", "x");
}

} // namespace

TEST(CursorSource, HomeWithoutCursorGivesNothingAndIsComplete)
{
    TempDir home;
    // Another editor's folder is present, so the empty result also shows that Cursor's scan does
    // not claim VS Code data.
    home.makeDir("Library/Application Support/Code");
    const ScanResult result = CursorSource().scan(contextFor(home.path()));
    EXPECT_EQ(result, ScanResult::empty());
}

TEST(CursorSource, AppCachesAloneGiveOneRegenerableItem)
{
    TempDir home;
    home.writeFile(fs::path(cursorAppCaches.toStdString()) / "blob", "xyz");
    const ScanResult result = CursorSource().scan(contextFor(home.path()));
    // Must be an ASSERT: front() below is undefined on an empty vector, so the test has to stop
    // here when nothing was found.
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& item = result.items.front();
    EXPECT_EQ(item.id, "cursor.appCaches");
    EXPECT_EQ(item.source, SourceID::cursor);
    EXPECT_EQ(item.title, "Cursor app caches");
    EXPECT_EQ(item.urls, (std::vector<fs::path>{home / cursorAppCaches.toStdString()}));
    // The action carries a pattern id, which removal later looks up in RegenerableCatalog. For
    // Cursor folders it is the same text as the item id.
    EXPECT_EQ(item.action, ActionKind::removeRegenerable("cursor.appCaches"));
    EXPECT_EQ(item.safety, SafetyLevel::green);
    // Green safety goes with an empty lock reason. With no Cursor process in the context, nothing
    // holds the item back.
    EXPECT_EQ(item.lockReason, std::nullopt);
    EXPECT_EQ(item.explanation.what, "Temporary files that Cursor keeps to load faster.");
    EXPECT_EQ(item.explanation.ifRemoved, "The app rebuilds this cache the next time it needs it.");
    EXPECT_FALSE(result.partial);
}

TEST(CursorSource, RunningOrUncheckableCursorLocksEveryExistingFolder)
{
    // The name only labels a failure through SCOPED_TRACE; the other two fields are the process
    // state put in and the lock text expected out.
    struct Case {
        const char* name;
        std::shared_ptr<FakeProcessInspector> processes;
        QString lock;
    };
    // A failed process check must lock as firmly as a running Cursor, but with its own wording, so
    // that the user is not told to close an app that may not be open.
    const std::vector<Case> cases = {
        {"running", running({"/Applications/Cursor.app/Contents/MacOS/Cursor"}),
         "Cursor is running. Close it to clean this up."},
        {"unknown", processTableUnknown(), "Could not check whether Cursor is running. Locked until the next scan."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for every case keeps the two scans independent of each other.
        TempDir home;
        layOutCursor(home);
        const ScanResult result = CursorSource().scan(contextFor(home.path(), c.processes));
        // The app-caches folder does not exist, so it yields nothing; ids never carry names from the disk.
        EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"cursor.cache", "cursor.cachedData", "cursor.codeCache",
                                                             "cursor.gpuCache"}));
        // This loop would pass without checking anything if there were no items; the id comparison
        // above is what rules that out.
        for (const ScanItem& item : result.items) {
            EXPECT_EQ(item.safety, SafetyLevel::locked);
            EXPECT_EQ(item.lockReason, c.lock);
        }
    }
}

TEST(CursorSource, PartlyUnreadableFolderIsOfferedLockedAndMakesThePartial)
{
    TempDir home;
    layOutCursor(home);
    // Creates the nested folder that the fault plan refuses. The data file beside it stays
    // readable, which makes CachedData partly unreadable rather than wholly so.
    home.writeFile("Library/Application Support/Cursor/CachedData/inner/x", "x");
    FaultPlan plan;
    plan.refuse(home / "Library/Application Support/Cursor/CachedData/inner");
    // Installed after the fixture is written and before the scan. The returned object is kept in a
    // named variable so that it lives until the test ends.
    const auto scope = plan.install();

    const ScanResult result = CursorSource().scan(contextFor(home.path()));
    EXPECT_TRUE(result.partial);
    // A gap inside one item is reported by that item's lock and the partial flag, not by an entry
    // in errors. Sibling folders such as Cache stay unlocked.
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(itemNamed(result, "cursor.cachedData").lockReason, fullDiskAccessLock);
    EXPECT_EQ(itemNamed(result, "cursor.cache").lockReason, std::nullopt);
}

TEST(EditorCacheSource, OnlyTheLogFolderGivesOneLogItem)
{
    TempDir home;
    home.writeFile("Library/Application Support/Code/logs/main.log", "x");
    const ScanResult result = EditorCacheSource().scan(contextFor(home.path()));
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& item = result.items.front();
    EXPECT_EQ(item.id, "editors.vscode.logs");
    EXPECT_EQ(item.source, SourceID::editors);
    EXPECT_EQ(item.title, "VS Code logs");
    EXPECT_EQ(item.explanation.what, "Log files that VS Code writes while it runs.");
    EXPECT_EQ(item.explanation.ifRemoved, "The editor starts new log files the next time it runs.");
    // Logs take the same regenerable route as caches; only the explanation differs, since new logs
    // are started rather than a cache rebuilt.
    EXPECT_EQ(item.action, ActionKind::removeRegenerable("editors.vscode.logs"));
    EXPECT_EQ(item.safety, SafetyLevel::green);
}

TEST(EditorCacheSource, EachBuildIsLockedOnlyByItsOwnProcesses)
{
    TempDir home;
    home.makeDir("Library/Application Support/Code/Cache");
    home.makeDir("Library/Application Support/Code/CachedExtensionVSIXs");
    home.makeDir("Library/Application Support/Code - Insiders/GPUCache");
    // The app bundle has an unrelated name, so the match must come from the
    // ".app/Contents/MacOS/Code Helper" part of the path. The Insiders signature
    // ".app/Contents/MacOS/Code - Insiders" does not occur in it, so that build stays unlocked.
    const auto processes = running({"/Applications/Foo.app/Contents/MacOS/Code Helper (Renderer)"});
    const ScanResult result = EditorCacheSource().scan(contextFor(home.path(), processes));

    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"editors.vscode.cache", "editors.vscode.cachedExtensionVSIXs",
                                                         "editors.vscodeInsiders.gpuCache"}));
    EXPECT_EQ(itemNamed(result, "editors.vscode.cache").lockReason, "VS Code is running. Close it to clean this up.");
    // This folder's title speaks of downloads rather than a cache, while the action is still a
    // regenerable removal.
    const ScanItem& downloads = itemNamed(result, "editors.vscode.cachedExtensionVSIXs");
    EXPECT_EQ(downloads.title, "VS Code extension downloads");
    EXPECT_EQ(downloads.action, ActionKind::removeRegenerable("editors.vscode.cachedExtensionVSIXs"));
    const ScanItem& insiders = itemNamed(result, "editors.vscodeInsiders.gpuCache");
    EXPECT_EQ(insiders.title, "VS Code Insiders GPU cache");
    EXPECT_EQ(insiders.explanation.what, "Temporary files that VS Code Insiders keeps to load faster.");
    EXPECT_EQ(insiders.lockReason, std::nullopt);
    EXPECT_EQ(insiders.safety, SafetyLevel::green);
}

TEST(EditorCacheSource, ProcessSignaturesListEveryEditorWhateverIsInstalled)
{
    // Called without a home or a context, so the list cannot depend on what a scan found. Order
    // counts in the comparison: two signatures per VS Code build, then the ten remaining ones
    // alphabetically. The "idea" entry appears once.
    EXPECT_EQ(EditorCacheSource::processSignatures(),
              (QStringList{"/Visual Studio Code.app/", ".app/Contents/MacOS/Code Helper",
                           "/Visual Studio Code - Insiders.app/", ".app/Contents/MacOS/Code - Insiders",
                           "/Contents/MacOS/clion", "/Contents/MacOS/datagrip", "/Contents/MacOS/goland",
                           "/Contents/MacOS/idea", "/Contents/MacOS/phpstorm", "/Contents/MacOS/pycharm",
                           "/Contents/MacOS/rider", "/Contents/MacOS/rubymine", "/Contents/MacOS/studio",
                           "/Contents/MacOS/webstorm"}));
}

TEST(EditorCacheSource, VSCodeAndJetBrainsItemsComeBackAsOneListByID)
{
    TempDir home;
    home.makeDir("Library/Application Support/Code/Cache");
    home.makeDir("Library/Application Support/Code - Insiders/logs");
    home.makeDir("Library/Caches/JetBrains/GoLand2024.1");
    home.makeDir("Library/Logs/Google/AndroidStudio2024.1");
    const ScanResult result = EditorCacheSource().scan(contextFor(home.path()));
    // The order follows the whole id across both families, not the order in which folders were
    // made. "editors.vscode.cache" precedes "editors.vscodeInsiders.logs" because '.' sorts before
    // 'I'.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"editors.androidStudio.logs.AndroidStudio2024.1", "editors.jetbrains.caches.GoLand2024.1",
                                    "editors.vscode.cache", "editors.vscodeInsiders.logs"}));
    EXPECT_FALSE(result.partial);
}

// On Linux the editors keep these folders in the configuration and cache folders, and the removal
// of regenerable output must accept exactly what the scan offers there.
TEST(EditorCacheSource, LinuxHomeOffersTheToolsOwnFoldersAndTheirRemovalPatternsMatchThem)
{
    TempDir home;
    home.makeDir(".config/Cursor/Cache");
    home.makeDir(".config/Code/CachedData");
    home.makeDir(".config/Code - Insiders/logs");
    // The log folder lies inside the cache folder here. The expected ids hold one caches item for
    // this version and no separate logs item.
    home.makeDir(".cache/JetBrains/IntelliJIdea2024.1/log");
    home.makeDir(".local/share/JetBrains/IntelliJIdea2024.1"); // installed plugins: never offered
    home.makeDir(".cache/Google/AndroidStudio2024.1");
    home.makeDir("Library/Application Support/Code/Cache"); // the macOS place means nothing here
    // One context serves both the scans and the later pattern checks, so offering and removal are
    // judged against the same roots.
    const ScanContext context = linuxContextFor(home.path());

    const ScanResult cursor = CursorSource().scan(context);
    ASSERT_EQ(idsOf(cursor.items), (std::vector<QString>{"cursor.cache"}));
    EXPECT_EQ(cursor.items[0].urls, (std::vector<fs::path>{home / ".config/Cursor/Cache"}));

    const ScanResult editors = EditorCacheSource().scan(context);
    EXPECT_EQ(idsOf(editors.items),
              (std::vector<QString>{"editors.androidStudio.caches.AndroidStudio2024.1",
                                    "editors.jetbrains.caches.IntelliJIdea2024.1", "editors.vscode.cachedData",
                                    "editors.vscodeInsiders.logs"}));
    EXPECT_EQ(itemNamed(editors, "editors.jetbrains.caches.IntelliJIdea2024.1").urls,
              (std::vector<fs::path>{home / ".cache/JetBrains/IntelliJIdea2024.1"}));

    // Keeps only items whose action names a pattern. The two version caches, IntelliJ IDEA and
    // Android Studio, drop out because they are not regenerable removals, which leaves
    // cursor.cache, editors.vscode.cachedData and editors.vscodeInsiders.logs.
    std::vector<ScanItem> regenerable = cursor.items;
    for (const ScanItem& item : editors.items)
        if (item.action.is<ActionKind::RemoveRegenerable>())
            regenerable.push_back(item);
    // Pins the count so that the loop below cannot pass by running over too few items.
    ASSERT_EQ(regenerable.size(), 3u);
    for (const ScanItem& item : regenerable) {
        SCOPED_TRACE(item.id.toStdString());
        const auto pattern = RegenerableCatalog::pattern(item.action.get<ActionKind::RemoveRegenerable>()->patternID);
        // An unknown pattern id has to stop the test here, because the next checks dereference the
        // pattern.
        ASSERT_TRUE(pattern);
        EXPECT_TRUE(RegenerablePaths::stillMatches(item.urls.front(), *pattern, context.roots));
        // The same folder at the macOS place is not what this platform's pattern removes.
        EXPECT_FALSE(RegenerablePaths::stillMatches(item.urls.front(), *pattern,
                                                    RegenerableRoots{home.path(), std::nullopt, std::nullopt}));
    }
    // The fixture did create this macOS-style folder, so the refusal comes from its place under
    // Linux roots and not from its absence.
    const auto vscodeCache = RegenerableCatalog::pattern("editors.vscode.cache");
    EXPECT_FALSE(RegenerablePaths::stillMatches(home / "Library/Application Support/Code/Cache", *vscodeCache,
                                                context.roots));
}

TEST(FolderCounterparts, OnlyWholeLeadingFoldersAreReplaced)
{
    // Each entry pairs a macOS folder with the root and relative path that replace it. The rest of
    // the path is kept: ".../Code/Cache" becomes ".config/Code/Cache" below "/home/a".
    const std::vector<FolderCounterpart> counterparts = {
        {"Library/Application Support/Code", {"/home/a", ".config/Code"}},
        {"Library/Application Support/Code - Insiders", {"/home/a", ".config/Code - Insiders"}},
        {"Library/Application Support/Claude", {"/elsewhere/config", "Claude"}},
    };
    struct Case {
        const char* path;
        ToolPlace expected;
    };
    // "Code" is also the start of the names "Code - Insiders" and "CodeX", so comparing plain text
    // would go wrong. CodeX has no entry and keeps its path under the home passed in; a match in
    // the middle of a path, as below "Other", does not count either.
    const std::vector<Case> cases = {
        {"Library/Application Support/Code", {"/home/a", ".config/Code"}},
        {"Library/Application Support/Code/Cache", {"/home/a", ".config/Code/Cache"}},
        {"Library/Application Support/Code - Insiders/logs", {"/home/a", ".config/Code - Insiders/logs"}},
        {"Library/Application Support/CodeX/Cache", {"/home/a", "Library/Application Support/CodeX/Cache"}},
        {"Other/Library/Application Support/Code", {"/home/a", "Other/Library/Application Support/Code"}},
        {".ollama/models", {"/home/a", ".ollama/models"}},
        {"Library/Application Support/Claude/Code Cache", {"/elsewhere/config", "Claude/Code Cache"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cataloguedPlace(counterparts, c.path, "/home/a"), c.expected) << c.path;
    // The macOS layout is the one the paths are written in, so they come back unchanged.
    EXPECT_EQ(PlatformLayout::forMacOS("/Users/a").cataloguedPlace("Library/Caches/JetBrains", "/Users/a"),
              (ToolPlace{"/Users/a", "Library/Caches/JetBrains"}));
    // With the default cache folder the root stays the home, and ".cache" is held apart in given;
    // folder() joins the three parts. An XDG_CACHE_HOME value becomes the root itself, so the last
    // expectation leaves given untouched.
    ToolPlace inCache{"/home/a", "JetBrains/X1"};
    inCache.given = ".cache";
    EXPECT_EQ(PlatformLayout::forLinux("/home/a").cataloguedPlace("Library/Caches/JetBrains/X1", "/home/a"), inCache);
    EXPECT_EQ(inCache.folder(), "/home/a/.cache/JetBrains/X1");
    EXPECT_EQ(PlatformLayout::forLinux("/home/a", "/", {{"XDG_CACHE_HOME", "/elsewhere/cache"}})
                  .cataloguedPlace("Library/Caches/JetBrains/X1", "/home/a"),
              (ToolPlace{"/elsewhere/cache", "JetBrains/X1"}));
}
