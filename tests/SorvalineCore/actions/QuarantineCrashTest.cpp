// A quarantine or restore killed at every point between its disk effects: when the store next opens with
// the operation lock free, every file is at its original place or recorded in the manifest, and the entry
// is settled as the repair rules say.
#include "actions/QuarantineStore.h"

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
        std::optional<QuarantineEntryState> expected;
        if (k > 0 && k < fileCount)
            expected = QuarantineEntryState::incomplete;
        else if (k == fileCount)
            expected = QuarantineEntryState::committed;
        EXPECT_EQ(onlyState(entries), expected);
        EXPECT_EQ(f.onDisk(), entries); // the repair was written, nothing stays pending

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
        std::optional<QuarantineEntryState> expected;
        if (k <= 0)
            expected = QuarantineEntryState::committed;
        else if (k < fileCount)
            expected = QuarantineEntryState::incomplete;
        EXPECT_EQ(onlyState(entries), expected);
        EXPECT_EQ(f.onDisk(), entries);
    }
}
