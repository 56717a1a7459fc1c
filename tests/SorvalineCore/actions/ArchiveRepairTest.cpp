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
#include <fstream>
#include <functional>
#include <set>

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

// Killed once the entry is out of the manifest and before its folder is removed, by a restore or by a
// withdrawal: the next open removes the folder no entry owns, zips and all.
TEST(ArchiveRepair, KilledBeforeAnEntrysFolderIsRemovedLeavesNoFolderAtNextOpen)
{
    const struct {
        const char* name;
        bool restore;
    } cases[] = {{"a restore", true}, {"a withdrawn archive", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLocations f;
        QUuid restored;
        if (c.restore) {
            const auto entry = f.open()->archive(f.item(f.locations));
            ASSERT_TRUE(entry);
            restored = entry->id;
        } else {
            f.failZipCreation(2);
        }
        test::runUntilKilled([&] {
            ArchiveStore::Seams seams;
            seams.fileSystem = ArchiveFileSystem::live();
            // Nothing else is removed on either way before the entry's folder.
            seams.fileSystem->remove = [](const ItemLocation&) -> std::expected<void, SystemCallError> {
                ::kill(::getpid(), SIGKILL);
                return {};
            };
            auto store = f.open(seams);
            if (c.restore)
                (void)store->restoreEntry(restored);
            else
                (void)store->archive(f.item(f.locations));
        });
        ASSERT_TRUE(f.onDisk().empty());
        ASSERT_FALSE(fs::is_empty(f.root)) << "the kill came before the folder was left behind";

        ASSERT_TRUE(f.open());
        EXPECT_TRUE(f.onDisk().empty());
        EXPECT_TRUE(fs::is_empty(f.root)) << fs::directory_iterator(f.root)->path();
        for (const auto& location : f.locations)
            EXPECT_TRUE(somethingAt(location));
    }
}

// Only folders of the entry-id form that no entry owns go; every other name in the archive root stays,
// and a link of that form is never followed.
TEST(ArchiveRepair, OpeningRemovesOnlyEntryFoldersNoEntryOwns)
{
    ThreeLocations f;
    const auto entry = f.open()->archive(f.item({f.locations[0]}));
    ASSERT_TRUE(entry);
    const auto outside = f.tmp.writeFile("outside/keep", "kept").parent_path();
    const std::string orphan = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
    f.tmp.writeFile(f.root.lexically_relative(f.tmp.path()) / orphan / "0-a.zip", "zip");
    const struct {
        std::string name;
        std::function<void(const fs::path&)> place;
    } kept[] = {
        {"notes", [](const fs::path& p) { fs::create_directory(p); }},
        {"0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9", [](const fs::path& p) { fs::create_directory(p); }},
        {"{1A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", [](const fs::path& p) { fs::create_directory(p); }},
        {"2A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", [](const fs::path& p) { std::ofstream(p) << "file"; }},
        {"3A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", [&](const fs::path& p) { fs::create_directory_symlink(outside, p); }},
    };
    std::set<std::string> expected{entry->idText().toStdString()};
    for (const auto& k : kept) {
        k.place(f.root / k.name);
        expected.insert(k.name);
    }
    const auto namesInRoot = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(f.root))
            names.insert(e.path().filename().native());
        return names;
    };

    // Another process at work on the stores: the folder is left for a later open.
    auto held = StoreOperationLock::besideFile(f.manifest)->tryAcquire();
    ASSERT_TRUE(held && *held);
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(namesInRoot().contains(orphan));
    (*held)->release();

    ASSERT_TRUE(f.open());
    EXPECT_EQ(namesInRoot(), expected);
    EXPECT_EQ(test::fileContents(outside / "keep"), "kept");
    EXPECT_EQ(f.onDisk(), std::vector<ArchiveEntry>{*entry});
}

// Without a manifest there is nothing to tell an owned folder from one no entry owns: its zips may be
// the only copy of what was archived, so it stays.
TEST(ArchiveRepair, WithoutAManifestNoEntryFolderIsRemoved)
{
    ThreeLocations f;
    const auto entry = f.open()->archive(f.item({f.locations[0]}));
    ASSERT_TRUE(entry);
    fs::remove(f.manifest);

    ASSERT_TRUE(f.open());
    EXPECT_TRUE(somethingAt(entry->archiveURL / entry->members[0].zipName.toStdString()));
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
