// Another process swaps a folder of an item's path for a link to a look-alike between the archive's last
// check and its act: the archive deletes, and the restore writes, only in the folders it checked.
#include "actions/ArchiveStore.h"

#include "ArchiveFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// home/proj/a/build, and a look-alike of every folder on its way under outside/.
struct RaceFixture : ArchiveFixture {
    fs::path target = tmp.writeFile("home/proj/a/build/out.o", "mine").parent_path();
    fs::path outside = tmp.writeFile("outside/proj/a/build/out.o", "theirs").parent_path().parent_path().parent_path()
                           .parent_path();
    fs::path away = tmp / "away";

    // `below` is relative to home; its look-alike is the same path under outside.
    void swapForLink(const fs::path& below) const
    {
        fs::rename(home / below, away);
        fs::create_directory_symlink(outside / below, home / below);
    }
    // Where the checked folder of the item went.
    fs::path movedItem(const fs::path& below) const { return away / fs::relative(target, home / below); }
    void expectOutsideUntouched() const
    {
        EXPECT_EQ(describeTree(outside), outsideCopy) << "the look-alike changed";
    }
    std::map<std::string, std::string> outsideCopy = describeTree(outside);
};

} // namespace

TEST(ArchiveRace, DeletingAnOriginalNeverFollowsALinkSwappedInAfterItsCheck)
{
    const struct {
        const char* swapped; // below home
        bool archived;       // else the original stays, reported as remaining
    } cases[] = {
        {"proj/a", true},
        {"proj", true},
        {"proj/a/build", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swapped);
        RaceFixture f;
        ArchiveStore::Seams seams;
        seams.fileSystem = ArchiveFileSystem::live();
        auto remove = seams.fileSystem->remove;
        seams.fileSystem->remove = [&, remove](const ItemLocation& item) {
            if (item.path == f.target && !somethingAt(f.away))
                f.swapForLink(c.swapped);
            return remove(item);
        };
        const auto archived = f.open(seams)->archive(f.item({f.target}));
        ASSERT_TRUE(somethingAt(f.away)) << "the swap never happened";
        f.expectOutsideUntouched();
        const auto entries = f.onDisk();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].state, ArchiveEntryState::committed);
        if (c.archived) {
            ASSERT_TRUE(archived) << archiveErrorOf(archived.error()).description().toStdString();
            EXPECT_FALSE(somethingAt(f.movedItem(c.swapped))) << "the checked original was not deleted";
            EXPECT_TRUE(entries[0].remainingOriginals.empty());
        } else {
            ASSERT_FALSE(archived);
            EXPECT_EQ(archiveErrorOf(archived.error()).kind, ArchiveError::Kind::originalsRemain);
            EXPECT_TRUE(somethingAt(f.movedItem(c.swapped) / "out.o"));
            EXPECT_EQ(entries[0].remainingOriginals, std::vector<fs::path>{f.target});
        }
    }
}

TEST(ArchiveRace, RestoringNeverWritesThroughALinkSwappedInAfterTheParentsWereChecked)
{
    for (const char* swapped : {"proj/a", "proj"}) {
        SCOPED_TRACE(swapped);
        RaceFixture f;
        const auto archived = f.open()->archive(f.item({f.target}));
        ASSERT_TRUE(archived);
        ASSERT_FALSE(somethingAt(f.target));

        ArchiveStore::Seams seams;
        seams.fileSystem = ArchiveFileSystem::live();
        auto move = seams.fileSystem->base.move;
        seams.fileSystem->base.move = [&, move](const ItemLocation& source, const ItemLocation& target) {
            if (target.path == f.target && !somethingAt(f.away))
                f.swapForLink(swapped);
            return move(source, target);
        };
        const auto restored = f.open(seams)->restoreEntry(archived->id);
        ASSERT_TRUE(somethingAt(f.away)) << "the swap never happened";
        f.expectOutsideUntouched();
        ASSERT_TRUE(restored) << archiveErrorOf(restored.error()).description().toStdString();
        // Back in the very folder that was checked, wherever the other process moved it.
        std::ifstream in(f.movedItem(swapped) / "out.o");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
        EXPECT_TRUE(f.onDisk().empty());
    }
}
