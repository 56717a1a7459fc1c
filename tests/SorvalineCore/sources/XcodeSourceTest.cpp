/*
 * Builds an Xcode folder tree in a temporary home, scans it and checks the items, their order and
 * their locks. The process inspector is a fake: its process table says whether Xcode or a build
 * tool is running, and its open paths say which folders are in use. Caches are locked by a running
 * Xcode alone, while project folders are locked by open files inside them or by an unknown process
 * table.
 */
#include "EverydayFixtures.h"

#include "sources/XcodeSource.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// A project name, a hyphen and exactly 28 lowercase letters, the form isDerivedDataFolder accepts.
const char* const project = "MyApp-bxmfqkcsjvnzqagvhkrpdlwetyzo";
const fs::path derived = "Library/Developer/Xcode/DerivedData";

} // namespace

// Without an Xcode folder there is nothing to lock, so the scan ends before it puts any question
// to the process inspector.
TEST(XcodeSource, NoXcodeFolderAsksNothing)
{
    TempDir home;
    auto processes = std::make_shared<FakeProcessInspector>();
    const ScanResult result = XcodeSource().scan(contextFor(home.path(), processes));
    EXPECT_EQ(result, ScanResult::empty());
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::processPaths), 0);
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::processes), 0);
}

TEST(XcodeSource, DerivedDataGivesProjectFolderAndCacheItems)
{
    TempDir home;
    home.writeFile(derived / project / "Build/a.o", "x");
    home.writeFile(derived / "ModuleCache.noindex/m.pcm", "x");
    home.writeFile(derived / "SDKStatCaches.noindex/s", "x");
    // The 28 letters are valid here, so it is the leading dot that keeps this folder out.
    home.makeDir(derived / ".hidden-bxmfqkcsjvnzqagvhkrpdlwetyzo");
    // The link has a valid name and leads to a real project folder. Following it would list the
    // same data a second time.
    fs::create_directory_symlink(home / derived / project, home / derived / "Link-bxmfqkcsjvnzqagvhkrpdlwetyzo");
    const ScanResult result = XcodeSource().scan(contextFor(home.path()));
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{QString("xcode.derivedData.") + project, "xcode.moduleCache",
                                                         "xcode.sdkStatCaches"}));
    const ScanItem& folder = result.items[0];
    EXPECT_EQ(folder.title, "Xcode build data for MyApp");
    // Project folders can be restored and go to quarantine. The caches are rebuilt by the app, so
    // they are green and removed directly.
    EXPECT_EQ(folder.safety, SafetyLevel::yellow);
    EXPECT_EQ(folder.action, ActionKind::quarantine());
    EXPECT_EQ(folder.explanation.howToRegain, "Restore it from quarantine within 7 days.");
    const ScanItem& cache = result.items[1];
    EXPECT_EQ(cache.safety, SafetyLevel::green);
    EXPECT_EQ(cache.action, ActionKind::removeRegenerable("xcode.moduleCache"));
    EXPECT_EQ(cache.explanation.ifRemoved, "The app rebuilds this cache the next time it needs it.");
    EXPECT_FALSE(result.partial);
}

// The check looks at the name alone and needs no folder on disk. It wants a non-empty project name
// before the hyphen, which is why the last case fails despite its 28 valid letters.
TEST(XcodeSource, DerivedDataNamesAndProjectNames)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    for (const Case& c : {Case{"MyApp-bxmfqkcsjvnzqagvhkrpdlwetyzo", true}, Case{"ModuleCache.noindex", false},
                          Case{"A-bxmfqkcsjvnzqagvhkrpdlwetyz", false},          // 27 letters
                          Case{"A-bxmfqkcsjvnzqagvhkrpdlwetyzoo", false},        // 29 letters
                          Case{"A-Bxmfqkcsjvnzqagvhkrpdlwetyzo", false},         // a capital
                          Case{"A-1xmfqkcsjvnzqagvhkrpdlwetyzo", false},         // a digit
                          Case{"-bxmfqkcsjvnzqagvhkrpdlwetyzo", false}})
        EXPECT_EQ(XcodeSource::isDerivedDataFolder(c.name), c.accepted) << c.name;
    // The cut is made at the last hyphen, so hyphens within the project name survive. A name
    // without one is returned whole.
    EXPECT_EQ(XcodeSource::projectName("My-App-bxmfqkcsjvnzqagvhkrpdlwetyzo"), "My-App");
    EXPECT_EQ(XcodeSource::projectName("NoDash"), "NoDash");
}

TEST(XcodeSource, RunningXcodeLocksCachesButNotFoldersWithoutOpenFiles)
{
    TempDir home;
    home.writeFile(derived / project / "a", "x");
    home.writeFile(derived / "ModuleCache.noindex/m", "x");
    auto processes = std::make_shared<FakeProcessInspector>();
    // Process 7 is given no open paths, so the project folder stays available while the module
    // cache is locked just because Xcode runs.
    processes->setProcessTable({{7, "/Applications/Xcode.app/Contents/MacOS/Xcode"}});
    const ScanResult result = XcodeSource().scan(contextFor(home.path(), processes));
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].safety, SafetyLevel::yellow);
    EXPECT_EQ(result.items[1].lockReason, "Xcode is running. Close it to clean this up.");
}

TEST(XcodeSource, BuildHelpersWithOpenFilesLockDerivedDataOnly)
{
    TempDir home;
    home.writeFile(derived / project / "a", "x");
    home.writeFile("Library/Developer/Xcode/Archives/2024-05-01/App.xcarchive/x", "x");
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{9, "/usr/bin/xcodebuild"}});
    // The tool holds one file in each of two groups. Only the derived data is locked by it; the
    // archive of that day stays yellow although a path inside it is open as well.
    processes->setOpenPaths(9, ProcessQuery<std::vector<fs::path>>::known(
                                   {home / derived / project / "a", home / "Library/Developer/Xcode/Archives/2024-05-01/x"}));
    const ScanResult result = XcodeSource().scan(contextFor(home.path(), processes));
    ASSERT_EQ(result.items.size(), 2u);
    // Archives are grouped by their date folder, so the item covers all of that day and not the
    // single archive in it.
    EXPECT_EQ(result.items[0].id, "xcode.archives.2024-05-01");
    EXPECT_EQ(result.items[0].title, "Xcode archives from 2024-05-01");
    EXPECT_EQ(result.items[0].safety, SafetyLevel::yellow);
    EXPECT_EQ(result.items[1].lockReason,
              "Xcode has files open in this folder. Close the project in Xcode to clean this up.");
}

TEST(XcodeSource, DeviceSupportOfIOSAndWatchOSOnly)
{
    TempDir home;
    // The version folder is empty and still gives an item. The tvOS folder has the same layout but
    // belongs to no supported group.
    home.makeDir("Library/Developer/Xcode/iOS DeviceSupport/17.0 (21A329)");
    home.makeDir("Library/Developer/Xcode/tvOS DeviceSupport/17.0 (21A329)");
    const ScanResult result = XcodeSource().scan(contextFor(home.path()));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].id, "xcode.deviceSupport.iOS.17.0 (21A329)");
    EXPECT_EQ(result.items[0].title, "iOS device support 17.0 (21A329)");
}

TEST(XcodeSource, FailedGroupListingAndUnknownOpenFiles)
{
    TempDir home;
    home.makeDir("Library/Developer/Xcode/Archives");
    home.writeFile(derived / project / "a", "x");
    auto processes = std::make_shared<FakeProcessInspector>();
    // Not knowing is treated as possibly running: the project folder is locked until a scan can
    // read the process table.
    processes->setProcessTableUnknown();
    FaultPlan plan;
    // A group that cannot be listed loses only its own items. The derived data item still comes
    // out, and the result is marked partial with one error.
    plan.refuse(home / "Library/Developer/Xcode/Archives");
    const auto scope = plan.install();
    const ScanResult result = XcodeSource().scan(contextFor(home.path(), processes));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].lockReason, "Could not check whether Xcode is running. Locked until the next scan.");
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.errors, std::vector<QString>{"Some folders could not be read."});
}
