/*
 * Builds small Claude Desktop data trees in temporary home folders, scans them with
 * ClaudeDesktopSource and compares the ids, paths, texts and actions that come back. Where a test
 * writes files, it lays out the whole tree first, then runs ageTree, then closes folders with
 * chmod if it needs them unreadable, and scans last. The two tests about unreadable folders scan
 * through asNobody and get their outcome back as a string. Texts are compared word for word, so
 * rewording one in the source means changing it here too.
 */
#include "AgentFixtures.h"

#include "model/RegenerableCatalog.h"
#include "rules/RegenerablePaths.h"
#include "sources/ClaudeDesktopSource.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Relative to the home folder, so the same constant serves for writing files and, joined to home,
// for the expected absolute paths. It has to stay above bundles, which is built from it during
// start-up in order of definition.
const fs::path macData = "Library/Application Support/Claude";
const fs::path bundles = macData / "vm_bundles";
const QString runningText = "Claude Desktop is running. Close it to clean this up.";
const QString sandboxText = "Claude Desktop's sandbox image. Sorvaline does not remove it.";
const QString partialText = PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it."));

ClaudeDesktopSource source()
{
    return ClaudeDesktopSource(SourceID::claudeDesktop, false);
}

// A process list holding one entry, Claude Desktop. The other tests either pass an inspector with
// nothing set or leave that argument out.
std::shared_ptr<FakeProcessInspector> desktopRunning()
{
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setRunningApps({{QString("com.anthropic.claudefordesktop"), "Claude", 11}});
    return processes;
}

} // namespace

TEST(ClaudeDesktopSource, NoDataFolderGivesAnEmptyCompleteResult)
{
    TempDir home;
    // The parent of the Linux data folder exists but has no Claude folder in it, so finding
    // .config alone must not produce an item or an error.
    home.makeDir(".config");
    EXPECT_EQ(source().scan(agentContext(home.path())), ScanResult::empty());
    EXPECT_EQ(source().scan(agentContext(home.path(), std::make_shared<FakeProcessInspector>(),
                                         PlatformLayout::forLinux(home.path()))),
              ScanResult::empty());
}

TEST(ClaudeDesktopSource, CachesAndRuntimeUnderEachPlatformsDataFolder)
{
    struct Case {
        const char* name;
        fs::path data;
        // A plain function pointer, so a lambda used here can't capture anything. The Linux row
        // wraps forLinux in one to give it this two-argument form.
        PlatformLayout (*layout)(const fs::path&, const fs::path&);
    };
    for (const Case& c : {Case{"macOS", macData, &PlatformLayout::forMacOS},
                          Case{"Linux", ".config/Claude", [](const fs::path& h, const fs::path& r) { return PlatformLayout::forLinux(h, r); }}}) {
        TempDir home;
        // Each entry is a file inside the folder under test, so no folder is empty. "Code
        // Cache/js/b" lies two levels down, yet the item expected below points at "Code Cache"
        // itself.
        for (const char* folder : {"Cache/a", "Code Cache/js/b", "GPUCache/c", "GraphiteDawnCache/d", "claude-code-vm/e"})
            home.writeFile(c.data / folder);
        ageTree(home / c.data);
        const ScanResult result = source().scan(
            agentContext(home.path(), std::make_shared<FakeProcessInspector>(), c.layout(home.path(), "/")));
        EXPECT_FALSE(result.partial) << c.name;
        // The ids are compared in order, here alphabetical. This is an ASSERT because the findItem
        // results below are dereferenced without a null check.
        ASSERT_EQ(idsOf(result), (std::vector<QString>{"claudeDesktop.cache", "claudeDesktop.claudeCodeVM",
                                                       "claudeDesktop.codeCache", "claudeDesktop.gpuCache",
                                                       "claudeDesktop.graphiteDawnCache"}))
            << c.name;
        const ScanItem* code = findItem(result, "claudeDesktop.codeCache");
        EXPECT_EQ(code->title, "Claude Desktop code cache");
        EXPECT_EQ(code->urls, std::vector<fs::path>{home / c.data / "Code Cache"}) << c.name;
        EXPECT_EQ(code->action, ActionKind::removeRegenerable("claudeDesktop.codeCache"));
        EXPECT_EQ(code->safety, SafetyLevel::green);
        EXPECT_FALSE(code->lockReason);
        EXPECT_EQ(findItem(result, "claudeDesktop.graphiteDawnCache")->title, "Claude Desktop graphics cache");
        // Each cache can be removed where it was found: its path has its pattern's shape.
        const RegenerableRoots roots = RegenerableRoots::discover(home.path(), c.layout(home.path(), "/"));
        for (const ScanItem& item : result.items) {
            const auto* regenerable = std::get_if<ActionKind::RemoveRegenerable>(&item.action.value);
            // Skips claudeCodeVM, whose action is quarantine and so carries no pattern id to look
            // up.
            if (!regenerable)
                continue;
            const auto pattern = RegenerableCatalog::pattern(regenerable->patternID);
            // Stops the test here on an unknown pattern id, since the next line dereferences the
            // pattern.
            ASSERT_TRUE(pattern) << item.id.toStdString();
            EXPECT_TRUE(RegenerablePaths::stillMatches(item.urls.at(0), *pattern, roots)) << c.name << " " << item.id.toStdString();
        }
        const ScanItem* runtime = findItem(result, "claudeDesktop.claudeCodeVM");
        EXPECT_EQ(runtime->lockReason, "Shown for information. Sorvaline does not remove it.");
        EXPECT_EQ(runtime->safety, SafetyLevel::locked);
        // A locked item still carries an action. What marks it as not removable is the lock reason
        // and the safety level, so code reading the action must look at those as well.
        EXPECT_EQ(runtime->action, ActionKind::quarantine());
        EXPECT_EQ(runtime->explanation.ifRemoved, "Not offered for removal.");
    }
}

// One bundle folder becomes two items: "disk.img.zst" and the warm folder can be quarantined,
// while "disk.img" is locked. ".tmp.zst" has the same ending as a copy but belongs with the live
// image.
TEST(ClaudeDesktopSource, ABundleSplitsIntoCompressedCopiesAndTheLiveImage)
{
    TempDir home;
    const fs::path bundle = bundles / "claudevm.bundle";
    for (const char* name : {"disk.img", "disk.img.zst", ".tmp.zst", "warm/w"})
        home.writeFile(bundle / name);
    ageTree(home / macData);
    const ScanResult result = source().scan(agentContext(home.path()));
    ASSERT_EQ(idsOf(result), (std::vector<QString>{"claudeDesktop.vm.claudevm.bundle.compressed",
                                                   "claudeDesktop.vm.claudevm.bundle.live"}));
    const ScanItem& copies = result.items[0];
    EXPECT_EQ(copies.title, "Claude Desktop compressed sandbox copies");
    // Paths are expected in name order, not in the order the files were written. The warm folder
    // is listed as a whole, not by the file inside it.
    EXPECT_EQ(copies.urls, (std::vector<fs::path>{home / bundle / "disk.img.zst", home / bundle / "warm"}));
    EXPECT_EQ(copies.safety, SafetyLevel::yellow);
    EXPECT_EQ(copies.action, ActionKind::quarantine());
    EXPECT_EQ(copies.explanation.howToRegain, "Restore it from quarantine within 7 days.");
    const ScanItem& live = result.items[1];
    EXPECT_EQ(live.urls, (std::vector<fs::path>{home / bundle / ".tmp.zst", home / bundle / "disk.img"}));
    EXPECT_EQ(live.lockReason, sandboxText);
    EXPECT_EQ(live.safety, SafetyLevel::locked);
    // Nothing is offered for removal here, so there is no way back to describe.
    EXPECT_EQ(live.explanation.howToRegain, std::nullopt);
}

// The id is "claudeDesktop.vm." plus the folder name, and for a bundle also ".compressed" or
// ".live", each present when the bundle holds something of that kind. Empty bundles, plain files
// and symbolic links give no item, and skipping them does not make the result partial.
TEST(ClaudeDesktopSource, WhatCountsAsABundleAndAsWarmStartData)
{
    struct Case {
        const char* name;
        void (*layOut)(const TempDir&);
        std::vector<QString> ids;
    };
    const Case cases[] = {
        {"only copies", [](const TempDir& h) { h.writeFile(bundles / "a.bundle/x.zst"); },
         {"claudeDesktop.vm.a.bundle.compressed"}},
        {"no copies", [](const TempDir& h) { h.writeFile(bundles / "a.bundle/disk.img"); },
         {"claudeDesktop.vm.a.bundle.live"}},
        {"empty bundle", [](const TempDir& h) { h.makeDir(bundles / "a.bundle"); }, {}},
        {"warm folder", [](const TempDir& h) { h.writeFile(bundles / "warm/w"); }, {"claudeDesktop.vm.warm"}},
        {"warm file", [](const TempDir& h) { h.writeFile(bundles / "warm"); }, {}},
        {"warm link",
         [](const TempDir& h) {
             h.writeFile("elsewhere/w");
             // create_directory_symlink does not create missing parents, so the folder that holds
             // the link has to exist first.
             h.makeDir(bundles);
             fs::create_directory_symlink(h / "elsewhere", h / bundles / "warm");
         },
         {}},
        {"bundle link",
         [](const TempDir& h) {
             // If the link were followed, this file would show up as
             // "claudeDesktop.vm.b.bundle.compressed".
             h.writeFile("elsewhere/x.zst");
             h.makeDir(bundles);
             fs::create_directory_symlink(h / "elsewhere", h / bundles / "b.bundle");
         },
         {}},
        {"bundle file", [](const TempDir& h) { h.writeFile(bundles / "c.bundle"); }, {}},
    };
    for (const Case& c : cases) {
        TempDir home;
        c.layOut(home);
        // Ages the whole home rather than macData, because the link cases keep their files in
        // "elsewhere", outside the data folder.
        ageTree(home.path());
        const ScanResult result = source().scan(agentContext(home.path()));
        EXPECT_EQ(idsOf(result), c.ids) << c.name;
        EXPECT_FALSE(result.partial) << c.name;
    }
}

// The running app adds its lock to items that could otherwise be removed. The live image and the
// runtime are locked already, and they keep their own reason instead of the one about closing the
// app.
TEST(ClaudeDesktopSource, RunningAppLocksCachesCopiesAndWarmDataButKeepsTheShownTexts)
{
    TempDir home;
    home.writeFile(macData / "Cache/a");
    home.writeFile(macData / "claude-code-vm/e");
    home.writeFile(bundles / "a.bundle/disk.img");
    home.writeFile(bundles / "a.bundle/disk.img.zst");
    home.writeFile(bundles / "warm/w");
    ageTree(home / macData);
    const ScanResult result = source().scan(agentContext(home.path(), desktopRunning()));
    EXPECT_EQ(findItem(result, "claudeDesktop.cache")->lockReason, runningText);
    EXPECT_EQ(findItem(result, "claudeDesktop.vm.a.bundle.compressed")->lockReason, runningText);
    EXPECT_EQ(findItem(result, "claudeDesktop.vm.warm")->lockReason, runningText);
    EXPECT_EQ(findItem(result, "claudeDesktop.vm.a.bundle.live")->lockReason, sandboxText);
    EXPECT_EQ(findItem(result, "claudeDesktop.claudeCodeVM")->lockReason,
              "Shown for information. Sorvaline does not remove it.");
}

// Three bundles cover three outcomes: a is readable, b can't be listed and gives no item, and c is
// unreadable only deep inside its live part, so both of its items still appear.
TEST(ClaudeDesktopSource, UnreadableBundlesAndImagesGiveAPartialResult)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    TempDir home;
    home.writeFile(bundles / "a.bundle/disk.img.zst");
    home.writeFile(bundles / "b.bundle/disk.img");
    home.writeFile(bundles / "c.bundle/sessions/private/s");
    // A folder ending in ".zst" counts as a compressed copy too, so c.bundle has a fully readable
    // copy beside its partly closed live part.
    home.writeFile(bundles / "c.bundle/copies.zst/part");
    ageTree(home / macData);
    // Mode 0700 shuts out other users but not root, which is why the scan below has to run as
    // someone else.
    ASSERT_EQ(::chmod((home / bundles / "b.bundle").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((home / bundles / "c.bundle/sessions/private").c_str(), 0700), 0);
    // The checks return a description of the first mismatch, and an empty string means that all of
    // them passed.
    const ChildVerdict verdict = asNobody(home, [&]() -> std::string {
        const ScanResult result = source().scan(agentContext(home.path()));
        // Two folders can't be read, but the message is expected once.
        if (!result.partial || result.errors != std::vector<QString>{"Some folders could not be read."})
            return "the unlistable bundle went unnoticed";
        if (idsOf(result) != std::vector<QString>{"claudeDesktop.vm.a.bundle.compressed",
                                                  "claudeDesktop.vm.c.bundle.compressed", "claudeDesktop.vm.c.bundle.live"})
            return "items differ";
        if (findItem(result, "claudeDesktop.vm.c.bundle.live")->lockReason != sandboxText)
            return "the partly read live image lost its own text";
        // The closed folder belongs to the live part, so it must not lock the copies in the same
        // bundle.
        if (findItem(result, "claudeDesktop.vm.c.bundle.compressed")->lockReason)
            return "fully read copies are locked";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

// With the folder above the bundles closed, no bundle can be found at all. The loss must be
// reported, while the cache beside that folder is still listed.
TEST(ClaudeDesktopSource, AnUnreadableBundlesFolderIsReported)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    TempDir home;
    home.writeFile(macData / "Cache/a");
    // When readable, this file gives a compressed item, as in the test above, so its absence from
    // the ids below comes from the closed folder.
    home.writeFile(bundles / "a.bundle/disk.img.zst");
    ageTree(home / macData);
    ASSERT_EQ(::chmod((home / bundles).c_str(), 0700), 0);
    const ChildVerdict verdict = asNobody(home, [&]() -> std::string {
        const ScanResult result = source().scan(agentContext(home.path()));
        if (!result.partial || result.errors != std::vector<QString>{"Some folders could not be read."})
            return "not reported";
        if (idsOf(result) != std::vector<QString>{"claudeDesktop.cache"})
            return "items differ";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}
