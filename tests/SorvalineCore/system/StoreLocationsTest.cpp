/*
 * Checks that StoreLocations derives its paths from a PlatformLayout: one application folder with
 * fixed names below it. The first tests pass a layout built for a given platform, and the last one
 * lets the layout for the current machine take XDG_DATA_HOME into account.
 */
#include "system/StoreLocations.h"

#include "ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sorvaline {
namespace {

struct LayoutCase {
    const char* name;
    PlatformLayout layout;
    std::filesystem::path folder;
};

TEST(StoreLocations, EverythingLivesInTheApplicationsFolderOfThePlatformsDataFolder)
{
    // The homes contain a space, which has to come through unescaped.
    const LayoutCase cases[] = {
        {"macOS", PlatformLayout::forMacOS("/Users/some one"), "/Users/some one/Library/Application Support/Sorvaline"},
        {"Linux", PlatformLayout::forLinux("/home/some one"), "/home/some one/.local/share/Sorvaline"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoreLocations store(c.layout);
        EXPECT_EQ(store.applicationSupport(), c.folder);
        EXPECT_EQ(store.quarantineManifest(), c.folder / "quarantine-manifest.json");
        EXPECT_EQ(store.archiveRoot(), c.folder / "Archives");
        EXPECT_EQ(store.archiveManifest(), c.folder / "archive-manifest.json");
        EXPECT_EQ(store.deletionLog(), c.folder / "deletions.jsonl");
        EXPECT_EQ(store.growthLog(), c.folder / "growth.jsonl");
        EXPECT_EQ(store.alertLedger(), c.folder / "alert-ledger.json");
        EXPECT_EQ(store.operationLock(), c.folder / "store-operation.lock");
    }
}

TEST(StoreLocations, EqualOnlyForTheSameHome)
{
    // Two separately built objects must compare equal, so equality rests on the paths and not on
    // identity.
    EXPECT_EQ(StoreLocations(PlatformLayout::forLinux("/home/a")), StoreLocations(PlatformLayout::forLinux("/home/a")));
    EXPECT_NE(StoreLocations(PlatformLayout::forLinux("/home/a")), StoreLocations(PlatformLayout::forLinux("/home/b")));
}


TEST(StoreLocations, OnThisMachineTheStoresFollowTheXdgDataHome)
{
    struct Case {
        // nullptr stands for an unset variable.
        const char* dataHome;
        std::filesystem::path folder;
    };
    // An absolute value replaces the whole .local/share part, and the application's folder is
    // added to it.
    const Case cases[] = {
        {nullptr, "/home/u/.local/share/Sorvaline"},
        {"/data/u", "/data/u/Sorvaline"},
        // A relative value is ignored, as the base-directory rules say.
        {"relative/share", "/home/u/.local/share/Sorvaline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataHome ? c.dataHome : "unset");
        // Has to be in place before PlatformLayout::current reads the environment, and is renewed
        // for each case.
        const ScopedVariable variable("XDG_DATA_HOME", c.dataHome);
        const StoreLocations store(PlatformLayout::current("/home/u"));
        EXPECT_EQ(store.applicationSupport(), c.folder);
        // Nothing of the macOS shape is named in a Linux home.
        EXPECT_EQ(store.archiveRoot().native().find("Library"), std::string::npos);
    }
}

} // namespace
} // namespace sorvaline
