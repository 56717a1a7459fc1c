// A quarantine, restore or purge killed at every point between its disk effects: when the store next opens
// with the operation lock free, every file is at its original place or recorded in the manifest, and every
// entry left is one the window can finish (restore or empty), never one split between its places.
#include "actions/QuarantineStore.h"
#include "system/SizeMeasurer.h"

#include "StoreFixture.h"

#include "KilledChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

constexpr int fileCount = 3;

// Where the child dies: before its first manifest save (-1), before move k (0 to n-1), or before the
// save that follows the last move (n).
struct KillPoint {
    int at;
};

QuarantineStore::Seams killingSeams(KillPoint kill)
{
    auto moves = std::make_shared<int>(0);
    auto saves = std::make_shared<int>(0);
    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    auto move = seams.fileSystem->move;
    seams.fileSystem->move = [move, moves, kill](const fs::path& s, const fs::path& t) {
        if ((*moves)++ == kill.at)
            ::kill(::getpid(), SIGKILL);
        return move(s, t);
    };
    seams.writeManifest = [saves, kill](const std::vector<QuarantineEntry>& entries, const fs::path& url) {
        ++*saves;
        if ((kill.at == -1 && *saves == 1) || (kill.at == fileCount && *saves == 2))
            ::kill(::getpid(), SIGKILL);
        return QuarantineManifest::write(entries, url);
    };
    return seams;
}


struct Files {
    std::vector<fs::path> originals;
    std::vector<std::string> contents;
};

Files makeFiles(const StoreFixture& f)
{
    Files files;
    for (int i = 0; i < fileCount; ++i) {
        const auto content = "content " + std::to_string(i);
        files.originals.push_back(f.tmp.writeFile("home/items/f" + std::to_string(i), content));
        files.contents.push_back(content);
    }
    return files;
}

// Every file is where it was, or in the quarantine at a place an entry records.
void expectNothingLost(const Files& files, const std::vector<QuarantineEntry>& entries)
{
    for (std::size_t i = 0; i < files.originals.size(); ++i) {
        if (somethingAt(files.originals[i])) {
            EXPECT_EQ(readText(files.originals[i]), files.contents[i]);
            continue;
        }
        bool recorded = false;
        for (const auto& entry : entries) {
            for (const auto& move : entry.moves) {
                if (move.original == files.originals[i] && readText(move.stored) == files.contents[i])
                    recorded = true;
            }
        }
        EXPECT_TRUE(recorded) << files.originals[i] << " is neither in place nor recorded";
    }
}

std::optional<QuarantineEntryState> onlyState(const std::vector<QuarantineEntry>& entries)
{
    EXPECT_LE(entries.size(), 1u);
    if (entries.empty())
        return std::nullopt;
    return entries.front().state;
}

} // namespace

TEST(QuarantineCrash, AQuarantineKilledAtAnyPointIsSettledAtTheNextOpening)
{
    for (int k = -1; k <= fileCount; ++k) {
        SCOPED_TRACE("killed at " + std::to_string(k));
        StoreFixture f;
        const auto files = makeFiles(f);
        test::runUntilKilled([&] {
            auto store = QuarantineStore::open(f.manifest, QuarantineStore::makeQuarantineRoot(f.home), f.home,
                                               f.now(), nullptr, killingSeams({k}));
            if (store)
                (void)(*store)->quarantine(f.item(files.originals));
        });

        auto store = f.open(); // the killed child's lock died with it
        ASSERT_TRUE(store);
        const auto entries = store->entries();
        expectNothingLost(files, entries);
        // Split between its places, the item is put back where it was.
        std::optional<QuarantineEntryState> expected;
        if (k == fileCount)
            expected = QuarantineEntryState::committed;
        EXPECT_EQ(onlyState(entries), expected);
        EXPECT_EQ(f.onDisk(), entries); // the repair was written, nothing stays pending
        if (!expected) {
            for (std::size_t i = 0; i < files.originals.size(); ++i)
                EXPECT_EQ(readText(files.originals[i]), files.contents[i]);
        }

        if (expected == QuarantineEntryState::committed) {
            ASSERT_TRUE(store->restoreEntry(entries.front().id));
            for (std::size_t i = 0; i < files.originals.size(); ++i)
                EXPECT_EQ(readText(files.originals[i]), files.contents[i]);
        }
    }
}

TEST(QuarantineCrash, ARestoreKilledAtAnyPointIsSettledAtTheNextOpening)
{
    for (int k = -1; k <= fileCount; ++k) {
        SCOPED_TRACE("killed at " + std::to_string(k));
        StoreFixture f;
        const auto files = makeFiles(f);
        QUuid entryID;
        {
            auto store = f.open();
            const auto entry = store->quarantine(f.item(files.originals));
            ASSERT_TRUE(entry);
            entryID = entry->id;
        }
        test::runUntilKilled([&] {
            auto store = QuarantineStore::open(f.manifest, QuarantineStore::makeQuarantineRoot(f.home), f.home,
                                               f.now(), nullptr, killingSeams({k}));
            if (store)
                (void)(*store)->restoreEntry(entryID);
        });

        auto store = f.open();
        ASSERT_TRUE(store);
        const auto entries = store->entries();
        expectNothingLost(files, entries);
        // Once any file went back, the restore is finished at the next opening.
        std::optional<QuarantineEntryState> expected;
        if (k <= 0)
            expected = QuarantineEntryState::committed;
        EXPECT_EQ(onlyState(entries), expected);
        EXPECT_EQ(f.onDisk(), entries);
        if (!expected) {
            for (std::size_t i = 0; i < files.originals.size(); ++i)
                EXPECT_EQ(readText(files.originals[i]), files.contents[i]);
        }
    }
}

TEST(QuarantineCrash, AnItemSplitByAFailedUndoIsPutBackAtTheNextListing)
{
    StoreFixture f;
    const auto files = makeFiles(f);
    // The third move fails and so does the undo of the second: the item is split between its places.
    auto calls = std::make_shared<int>(0);
    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    auto move = seams.fileSystem->move;
    seams.fileSystem->move = [move, calls](const ItemLocation& s, const ItemLocation& t) -> std::expected<void, SystemCallError> {
        const int call = (*calls)++;
        if (call == 2 || call == 3)
            return std::unexpected(SystemCallError{"renameat2", EIO});
        return move(s, t);
    };
    auto store = f.open(seams);
    const auto result = store->quarantine(f.item(files.originals));
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()).kind, QuarantineError::Kind::rollbackFailed);
    ASSERT_EQ(f.onDisk().size(), 1u);
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::incomplete);
    EXPECT_FALSE(somethingAt(files.originals[0]));

    // The next listing finds the store free and puts every file back.
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(f.onDisk().empty());
    for (std::size_t i = 0; i < files.originals.size(); ++i)
        EXPECT_EQ(readText(files.originals[i]), files.contents[i]);
}

TEST(QuarantineCrash, APurgeKilledPartWayLeavesAnEntryThatSaysWhatIsLeftAndCanOnlyBeEmptied)
{
    StoreFixture f;
    std::vector<fs::path> folders;
    for (const char* name : {"a", "b", "c"}) {
        for (int i = 0; i < 4; ++i)
            f.tmp.writeFile(std::string("home/") + name + "/f" + std::to_string(i), std::string(5000, 'x'));
        folders.push_back(f.home / name);
    }
    QuarantineEntry entry;
    {
        auto quarantined = f.open()->quarantine(f.item(folders));
        ASSERT_TRUE(quarantined);
        entry = *quarantined;
    }
    // Killed as it is about to delete the second item: the first is gone, two are left.
    test::runUntilKilled([&] {
        auto deletes = std::make_shared<int>(0);
        QuarantineStore::Seams seams;
        seams.beforeDelete = [deletes](const fs::path&) {
            if (++*deletes == 2)
                ::kill(::getpid(), SIGKILL);
        };
        auto store = QuarantineStore::open(f.manifest, QuarantineStore::makeQuarantineRoot(f.home), f.home,
                                           f.now(), nullptr, seams);
        if (store)
            (void)(*store)->purgeAll();
    });
    ASSERT_FALSE(somethingAt(entry.moves[0].stored));
    ASSERT_TRUE(somethingAt(entry.moves[1].stored));

    auto store = f.open();
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, QuarantineEntryState::purging);
    const std::int64_t left = SizeMeasurer::measure(entry.moves[1].stored).allocatedBytes
        + SizeMeasurer::measure(entry.moves[2].stored).allocatedBytes;
    EXPECT_EQ(entries[0].bytes, left) << "the entry must show what is left, not its old size";

    // Never restored in part: nothing moves back.
    const auto restored = store->restoreEntry(entry.id);
    ASSERT_FALSE(restored);
    EXPECT_EQ(quarantineErrorOf(restored.error()).kind, QuarantineError::Kind::entryNotRestorable);
    EXPECT_FALSE(somethingAt(folders[1]));
    EXPECT_TRUE(somethingAt(entry.moves[1].stored / "f0"));

    // Emptying finishes it, and frees what was left.
    const auto purged = store->purgeEntriesWithIDs({entry.id});
    ASSERT_TRUE(purged);
    EXPECT_EQ(purged->removedEntryIDs, std::vector<QUuid>{entry.id});
    EXPECT_EQ(purged->freedBytes, left);
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_FALSE(somethingAt(entry.moves[1].stored.parent_path()));
}
