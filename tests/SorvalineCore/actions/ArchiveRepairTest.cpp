// An archive killed half-way, then the store opened again: the repair settles the entry from what is on
// disk, and no file of the item is lost.
#include "actions/ArchiveStore.h"

#include "ArchiveFixture.h"

#include "KilledChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {


struct ThreeLocations : ArchiveFixture {
    std::vector<fs::path> locations{tmp.writeFile("home/a/1", "1").parent_path(),
                                    tmp.writeFile("home/b/2", "2").parent_path(),
                                    tmp.writeFile("home/c/3", "3").parent_path()};
};

TEST(ArchiveRepair, KilledWhileZippingWithdrawsTheEntryAtNextOpen)
{
    ThreeLocations f;
    test::runUntilKilled([&] {
        int creations = 0;
        f.shell->hook = [&](const QString&, const QStringList& arguments, const ShellRunning&) -> std::optional<ShellOutcome> {
            if (isZipCreation(arguments) && ++creations == 2)
                ::kill(::getpid(), SIGKILL);
            return std::nullopt;
        };
        auto store = f.open();
        (void)store->archive(f.item(f.locations));
    });
    const auto interrupted = f.onDisk();
    ASSERT_EQ(interrupted.size(), 1u);
    ASSERT_EQ(interrupted[0].state, ArchiveEntryState::pending);
    ASSERT_TRUE(somethingAt(interrupted[0].archiveURL / "0-a.zip"));

    auto store = f.open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_FALSE(somethingAt(interrupted[0].archiveURL));
    for (const auto& location : f.locations)
        EXPECT_TRUE(somethingAt(location));
}

// Killed around the moment the new entry is first recorded: the next open leaves no entry and no folder
// in the archive store, and every location where it was.
TEST(ArchiveRepair, KilledAroundTheFirstRecordLeavesNoFolderBehind)
{
    const struct {
        const char* name;
        bool afterTheWrite;
    } cases[] = {{"before the record is written", false}, {"once the record is written", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLocations f;
        test::runUntilKilled([&] {
            ArchiveStore::Seams seams;
            seams.fileSystem = ArchiveFileSystem::live();
            auto write = seams.fileSystem->writeManifest;
            seams.fileSystem->writeManifest = [write, &c](const std::vector<ArchiveEntry>& entries, const fs::path& to) {
                if (!c.afterTheWrite)
                    ::kill(::getpid(), SIGKILL);
                auto written = write(entries, to);
                ::kill(::getpid(), SIGKILL);
                return written;
            };
            auto store = f.open(seams);
            (void)store->archive(f.item(f.locations));
        });

        auto store = f.open();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->entries().empty());
        ASSERT_TRUE(somethingAt(f.root));
        EXPECT_TRUE(fs::is_empty(f.root)) << fs::directory_iterator(f.root)->path();
        for (const auto& location : f.locations)
            EXPECT_TRUE(somethingAt(location));
    }
}

TEST(ArchiveRepair, KilledWhileDeletingCommitsWithTheOriginalsLeft)
{
    ThreeLocations f;
    test::runUntilKilled([&] {
        ArchiveStore::Seams seams;
        seams.fileSystem = ArchiveFileSystem::live();
        auto remove = seams.fileSystem->remove;
        int removals = 0;
        seams.fileSystem->remove = [remove, &removals](const fs::path& p) {
            if (++removals == 2)
                ::kill(::getpid(), SIGKILL);
            return remove(p);
        };
        auto store = f.open(seams);
        (void)store->archive(f.item(f.locations));
    });
    ASSERT_EQ(f.onDisk().size(), 1u);
    ASSERT_EQ(f.onDisk()[0].state, ArchiveEntryState::deleting);

    // Another process at work on the stores: the entry is left for a later open.
    auto held = StoreOperationLock::besideFile(f.manifest)->tryAcquire();
    ASSERT_TRUE(held && *held);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.onDisk()[0].state, ArchiveEntryState::deleting);
    (*held)->release();

    auto store = f.open();
    ASSERT_TRUE(store);
    const auto entries = f.onDisk();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, ArchiveEntryState::committed);
    EXPECT_EQ(entries[0].remainingOriginals, (std::vector<fs::path>{f.locations[1], f.locations[2]}));
    EXPECT_GT(entries[0].bytesAfter, 0);
    EXPECT_FALSE(somethingAt(f.locations[0]));

    // The first location comes back once the others are moved out of the way.
    fs::rename(f.locations[1], f.home / "b-kept");
    fs::rename(f.locations[2], f.home / "c-kept");
    auto restored = store->restoreEntry(entries[0].id);
    ASSERT_TRUE(restored) << archiveErrorOf(restored.error()).description().toStdString();
    EXPECT_TRUE(somethingAt(f.locations[0] / "1"));
}

} // namespace
