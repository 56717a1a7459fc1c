#include "system/StoreLocations.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

TEST(StoreLocations, EverythingLivesInTheApplicationsFolder)
{
    const std::filesystem::path home = "/Users/some one";
    const StoreLocations store(home);
    const std::filesystem::path folder = "/Users/some one/Library/Application Support/Sorvaline";
    EXPECT_EQ(store.applicationSupport(), folder);
    EXPECT_EQ(store.quarantineManifest(), folder / "quarantine-manifest.json");
    EXPECT_EQ(store.archiveRoot(), folder / "Archives");
    EXPECT_EQ(store.archiveManifest(), folder / "archive-manifest.json");
    EXPECT_EQ(store.deletionLog(), folder / "deletions.jsonl");
    EXPECT_EQ(store.growthLog(), folder / "growth.jsonl");
    EXPECT_EQ(store.alertLedger(), folder / "alert-ledger.json");
    EXPECT_EQ(store.operationLock(), folder / "store-operation.lock");
}

TEST(StoreLocations, EqualOnlyForTheSameHome)
{
    EXPECT_EQ(StoreLocations("/home/a"), StoreLocations("/home/a"));
    EXPECT_NE(StoreLocations("/home/a"), StoreLocations("/home/b"));
}

} // namespace
} // namespace sorvaline
