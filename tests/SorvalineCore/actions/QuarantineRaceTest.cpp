// Another process swaps a folder for a link between the quarantine's last check and its act: a move takes
// only the item that was checked, from the folder that was checked, and a purge never reports as removed
// an entry whose item it could not find where the folders that must hold it, looked at without links, are.
#include "actions/QuarantineStore.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Every file below a folder with its contents (links by their target), relative to it.
std::map<std::string, std::string> describeTree(const fs::path& top)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(fs::symlink_status(top)))
        return tree;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        const auto rel = fs::relative(e.path(), top).native();
        if (e.is_symlink())
            tree[rel] = "-> " + fs::read_symlink(e.path()).native();
        else if (e.is_regular_file())
            tree[rel] = readText(e.path());
        else
            tree[rel] = "/";
    }
    return tree;
}

// home/proj/a/build, and a look-alike of every folder on its way under outside/.
struct SwapFixture : StoreFixture {
    fs::path target = tmp.writeFile("home/proj/a/build/out.o", "mine").parent_path();
    fs::path outside = tmp.writeFile("outside/proj/a/build/out.o", "theirs").parent_path().parent_path().parent_path()
                           .parent_path();
    fs::path away = tmp / "away";
    std::map<std::string, std::string> outsideCopy = describeTree(outside);

    void swapForLink(const fs::path& below) const
    {
        fs::rename(home / below, away);
        fs::create_directory_symlink(outside / below, home / below);
    }
    fs::path movedItem(const fs::path& below) const { return away / fs::relative(target, home / below); }
};

// Every item the quarantine folder holds is one an entry of the manifest records.
void expectEveryStoredItemRecorded(const StoreFixture& f)
{
    std::set<fs::path> recorded;
    for (const auto& entry : f.onDisk())
        for (const auto& move : entry.moves)
            recorded.insert(move.stored);
    if (!fs::exists(f.root))
        return;
    for (const auto& day : fs::directory_iterator(f.root))
        for (const auto& folder : fs::directory_iterator(day.path()))
            for (const auto& item : fs::directory_iterator(folder.path()))
                EXPECT_TRUE(recorded.contains(item.path())) << item.path() << " is in the store without an entry";
}

} // namespace

TEST(QuarantineRace, AMoveTakesOnlyTheCheckedItemWhateverReplacedAFolderAbove)
{
    for (const char* swapped : {"proj/a", "proj", "proj/a/build"}) {
        SCOPED_TRACE(swapped);
        SwapFixture f;
        QuarantineStore::Seams seams;
        seams.fileSystem = QuarantineFileSystem::live();
        auto liveMove = seams.fileSystem->move;
        seams.fileSystem->move = [&, liveMove](const ItemLocation& s, const ItemLocation& t) {
            if (s.path == f.target && !somethingAt(f.away))
                f.swapForLink(swapped);
            return liveMove(s, t);
        };
        const auto result = f.open(seams)->quarantine(f.item({f.target}));
        ASSERT_TRUE(somethingAt(f.away)) << "the swap never happened";
        EXPECT_EQ(describeTree(f.outside), f.outsideCopy) << "the look-alike was moved";
        // The checked item left its path with the folder above it: nothing is recorded under a path it
        // no longer has, and it stays where that folder went.
        EXPECT_FALSE(result);
        EXPECT_TRUE(f.onDisk().empty());
        EXPECT_EQ(readText(f.movedItem(swapped) / "out.o"), "mine");
        expectEveryStoredItemRecorded(f);
    }
}

TEST(QuarantineRace, AnItemReplacedAfterItsCheckIsNotMoved)
{
    SwapFixture f;
    const auto before = f.onDisk();
    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    auto liveMove = seams.fileSystem->move;
    bool swapped = false;
    seams.fileSystem->move = [&, liveMove](const ItemLocation& s, const ItemLocation& t) {
        if (s.path == f.target && !swapped) {
            swapped = true;
            fs::rename(f.target, f.away);
            fs::create_directories(f.target); // a new, empty folder of the same name
        }
        return liveMove(s, t);
    };
    const auto result = f.open(seams)->quarantine(f.item({f.target}));
    ASSERT_TRUE(swapped);
    ASSERT_FALSE(result);
    EXPECT_EQ(f.onDisk(), before);
    EXPECT_TRUE(fs::is_directory(f.target)) << "the folder that replaced the item was moved";
    EXPECT_EQ(readText(f.away / "out.o"), "mine");
}

TEST(QuarantineRace, APurgeThatCannotFindAnItemThroughSwappedFoldersKeepsItsEntry)
{
    const struct {
        const char* name;
        int level;    // 1: the entry folder, 2: the day folder
        bool link;    // a link to an empty look-alike put in its place, else only moved aside
    } cases[] = {
        {"entry folder swapped for a link", 1, true},
        {"day folder swapped for a link", 2, true},
        {"day folder moved aside", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        const auto decoy = f.tmp.makeDir("decoy");
        QuarantineEntry entry;
        {
            auto quarantined = f.open()->quarantine(f.item({f.tmp.writeFile("home/a/file", "ours").parent_path()}));
            ASSERT_TRUE(quarantined);
            entry = *quarantined;
        }
        fs::path folder = entry.moves[0].stored;
        for (int i = 0; i < c.level; ++i)
            folder = folder.parent_path();
        const fs::path aside = folder.parent_path() / "aside";
        QuarantineStore::Seams seams;
        seams.beforeLook = [&](const fs::path&) {
            if (somethingAt(aside))
                return;
            fs::rename(folder, aside);
            if (c.link)
                fs::create_directory_symlink(decoy, folder);
        };
        const auto report = f.open(seams)->purgeAll();
        ASSERT_TRUE(somethingAt(aside)) << "the swap never happened";
        // The other process puts the folder back.
        if (c.link)
            fs::remove(folder);
        fs::rename(aside, folder);

        ASSERT_TRUE(report);
        EXPECT_TRUE(report->removedEntryIDs.empty()) << "reported removed while its item is still in the store";
        EXPECT_EQ(report->skipped.size(), 1u);
        EXPECT_EQ(readText(entry.moves[0].stored / "file"), "ours");
        expectEveryStoredItemRecorded(f);
        EXPECT_TRUE(fs::is_empty(decoy));

        // Once the folders are back, emptying finishes the entry.
        const auto again = f.open()->purgeAll();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->removedEntryIDs, std::vector<QUuid>{entry.id});
        EXPECT_FALSE(somethingAt(entry.moves[0].stored));
        EXPECT_TRUE(f.onDisk().empty());
    }
}
