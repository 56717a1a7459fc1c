/*
 * Checks that a quarantined entry goes back to its original paths, or that a refusal leaves the
 * stored items and the entry as they were. Most tests quarantine through a real store, then change
 * the manifest, the folders or the mounts, restore, and compare the error's kind and path. Two of
 * them exercise the creation and removal of missing parent folders without a store. Swaps that
 * must happen after the checks are placed in a wrapper around the file system's move, in a store
 * opened again for that purpose.
 */
#include "actions/MissingParents.h"
#include "actions/QuarantineLayout.h"
#include "actions/QuarantineStore.h"

#include "ForkedChild.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <filesystem>

using namespace sorvaline;
using namespace sorvaline::test;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// Builds the expected error with its path, so comparisons cover which item was blamed and not just
// the kind. Without a path the text is an empty string.
QuarantineError error(QuarantineError::Kind kind, const fs::path& p = {})
{
    return QuarantineError{kind, p.empty() ? QString() : qtext(p)};
}

// Rewrites the manifest as another process might, changing one entry.
void editEntry(const StoreFixture& f, const std::function<void(QuarantineEntry&)>& change)
{
    auto entries = f.onDisk();
    // Only the first entry is ever changed, which suits tests that hold a single one. A fatal
    // failure returns from this helper and not from the test.
    ASSERT_FALSE(entries.empty());
    change(entries.front());
    ASSERT_TRUE(QuarantineManifest::write(entries, f.manifest));
}

} // namespace

TEST(QuarantineRestore, PutsEveryFileBackAndForgetsTheEntry)
{
    StoreFixture f;
    auto store = f.open();
    const auto a = f.tmp.writeFile("home/a/file", "A");
    const auto b = f.tmp.makeDir("home/b");
    const auto entry = store->quarantine(f.item({a, b}));
    ASSERT_TRUE(entry);
    const auto report = store->restoreEntry(entry->id);
    ASSERT_TRUE(report);
    // The second field is empty because the folder above both originals still exists, so nothing
    // had to be recreated.
    EXPECT_EQ(*report, (QuarantineRestoreReport{entry->id, {}}));
    EXPECT_EQ(readText(a), "A");
    EXPECT_TRUE(fs::is_directory(b));
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_TRUE(fs::is_empty(f.root)); // entry and day folders went with it
}

TEST(QuarantineRestore, RecreatesMissingFoldersOutermostFirstAndOnce)
{
    StoreFixture f;
    auto store = f.open();
    const auto one = f.tmp.writeFile("home/p1/p2/p3/one", "1");
    const auto two = f.tmp.writeFile("home/p1/p2/p3/two", "2");
    const auto entry = store->quarantine(f.item({one, two}));
    ASSERT_TRUE(entry);
    // Both files are in the store by now, so this removes just the empty folders they came from.
    fs::remove_all(f.home / "p1");
    const auto report = store->restoreEntry(entry->id);
    ASSERT_TRUE(report);
    // Two files share three missing folders, and each folder is listed once. A parent comes before
    // its child, because the child could not be created otherwise.
    const std::vector<fs::path> expected = {f.home / "p1", f.home / "p1/p2", f.home / "p1/p2/p3"};
    EXPECT_EQ(report->recreatedDirectories, expected);
    EXPECT_EQ(readText(two), "2");
}

TEST(QuarantineRestore, MissingParentsAreUndoneWhenOneCannotBeCreated)
{
    test::TempDir tmp;
    // Linux file systems commonly limit one name to 255 bytes, so creating a folder with 300
    // fails. The folder above it has been made by then, which gives the undo something to do.
    const std::string tooLong(300, 'n');
    const auto target = tmp / "a" / tooLong / "c" / "file";
    const auto created = recreateMissingParents({target});
    ASSERT_FALSE(created);
    // The failure names the folder that could not be created, not the target file below it.
    EXPECT_EQ(created.error(), MissingParentFailure{tmp / "a" / tooLong});
    EXPECT_FALSE(fs::exists(tmp / "a"));

    // Something in the way is not missing, and creating below a file fails.
    tmp.writeFile("blocker");
    // The path passed in counts as an ancestor itself: x is missing, while blocker exists and so
    // is not listed, although it is a file.
    EXPECT_TRUE(missingAncestors(tmp / "blocker" / "x").size() == 1);
    EXPECT_FALSE(recreateMissingParents({tmp / "blocker" / "x" / "file"}));
    // No targets is a success with nothing created, not an error.
    EXPECT_EQ(recreateMissingParents({}), std::vector<fs::path>{});
}

// Folders made for a restore are taken away again only where they were made: with one of them swapped
// for a link meanwhile, the empty folder behind the link stays, and so do non-empty ones.
TEST(QuarantineRestore, CreatedFoldersAreRemovedOnlyWhereTheyWereMade)
{
    test::TempDir tmp;
    const auto created = recreateMissingParents({tmp / "p/q/file", tmp / "r/s/file"});
    ASSERT_TRUE(created);
    // The four are p, p/q, r and r/s. The two files named in the targets are not created.
    ASSERT_EQ(created->size(), 4u);
    // The name q is chosen to match: removing p/q by its path would go through the link made below
    // and delete this empty folder.
    tmp.makeDir("outside/q");
    fs::rename(tmp / "p", tmp / "p-moved");
    fs::create_directory_symlink(tmp / "outside", tmp / "p");
    tmp.writeFile("r/s/kept");

    // Nothing can go in this round: p is a link now, and r/s holds a file, which keeps r in place
    // as well.
    removeCreatedDirectories(*created);
    EXPECT_TRUE(fs::is_directory(tmp / "outside/q"));
    EXPECT_TRUE(fs::is_symlink(tmp / "p"));
    EXPECT_TRUE(fs::exists(tmp / "r/s/kept"));

    fs::remove(tmp / "p");
    fs::rename(tmp / "p-moved", tmp / "p");
    fs::remove(tmp / "r/s/kept");
    // The same list can be used again. With the real folder back and the file gone, both chains
    // are removed, the inner folders before the outer ones.
    removeCreatedDirectories(*created);
    EXPECT_FALSE(fs::exists(tmp / "p"));
    EXPECT_FALSE(fs::exists(tmp / "r"));
}

TEST(QuarantineRestore, RefusesEntriesItCannotRestore)
{
    StoreFixture f;
    auto store = f.open();
    // An id the store does not hold is an error here, unlike in a purge by ids, which passes over
    // it.
    EXPECT_EQ(quarantineErrorOf(store->restoreEntry(QUuid::createUuid()).error()), error(QuarantineError::Kind::entryNotFound));
    const auto entry = store->quarantine(f.item({f.tmp.makeDir("home/a")}));
    ASSERT_TRUE(entry);
    // Each of these states means that the stored items may not be the complete set, so restoring
    // could bring back a part of the entry. The refusal has to come before any move.
    for (const auto state : {QuarantineEntryState::pending, QuarantineEntryState::incomplete,
                             QuarantineEntryState::purging}) {
        editEntry(f, [state](QuarantineEntry& e) { e.state = state; });
        EXPECT_EQ(quarantineErrorOf(store->restoreEntry(entry->id).error()), error(QuarantineError::Kind::entryNotRestorable));
    }
    EXPECT_TRUE(fs::exists(entry->moves[0].stored));
}

TEST(QuarantineRestore, AMissingStoredItemMovesNothing)
{
    StoreFixture f;
    auto store = f.open();
    const auto a = f.tmp.writeFile("home/a", "A");
    const auto b = f.tmp.writeFile("home/b", "B");
    const auto c = f.tmp.writeFile("home/c", "C");
    const auto entry = store->quarantine(f.item({a, b, c}));
    ASSERT_TRUE(entry);
    // The middle one of three is removed, so there is an intact item both before and after it.
    fs::remove(entry->moves[1].stored);
    const auto result = store->restoreEntry(entry->id);
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()), error(QuarantineError::Kind::storedMissing, entry->moves[1].stored));
    // The first item is still in the store although it comes before the missing one: the stored
    // items are checked before the first move, not one by one along the way.
    EXPECT_FALSE(fs::exists(a) || fs::exists(c));
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::committed);
}

TEST(QuarantineRestore, AnOccupiedOriginalEvenByADanglingLinkMovesNothing)
{
    StoreFixture f;
    auto store = f.open();
    const auto a = f.tmp.writeFile("home/a", "A");
    const auto b = f.tmp.writeFile("home/b", "B");
    const auto entry = store->quarantine(f.item({a, b}));
    ASSERT_TRUE(entry);
    // The link points to nothing, so a check that follows links would take the place for free. The
    // entry at the path itself is what has to count.
    fs::create_symlink(f.home / "nowhere", b);
    const auto result = store->restoreEntry(entry->id);
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()), error(QuarantineError::Kind::restoreTargetExists, b));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(entry->moves[0].stored));
}

TEST(QuarantineRestore, RefusesOriginalsThatTheManifestShouldNeverHold)
{
    StoreFixture f;
    auto store = f.open();
    const auto entry = store->quarantine(f.item({f.tmp.writeFile("home/a", "A")}));
    ASSERT_TRUE(entry);
    const auto stored = entry->moves[0].stored;
    // Another process rewrote the original: each of these must be refused before anything moves.
    const std::vector<fs::path> planted = {
        f.home / "x" / ".." / "a",
        f.root / "2025-03-07" / "planted",
        f.root / "new-folder" / "planted",
        f.home,
    };
    // The four cover a path with a parent step, two places inside the quarantine itself, of which
    // one would need a new folder, and the home folder as a whole. The edits do not add up, since
    // each round overwrites the same field.
    for (const auto& original : planted) {
        editEntry(f, [&](QuarantineEntry& e) { e.moves[0].original = original; });
        const auto result = store->restoreEntry(entry->id);
        ASSERT_FALSE(result) << original;
        EXPECT_EQ(quarantineErrorOf(result.error()), error(QuarantineError::Kind::restoreTargetRefused, original)) << original;
        EXPECT_EQ(quarantineErrorOf(result.error()).description(), u"This location cannot be restored to. Nothing was moved."_s);
        EXPECT_TRUE(fs::exists(stored)) << original;
    }
    // The refusal has to come before missing parents are recreated, or this folder would have been
    // left behind.
    EXPECT_FALSE(fs::exists(f.root / "new-folder"));
}

TEST(QuarantineRestore, NeverWritesThroughALinkThatReplacedAFolderAboveTheOriginal)
{
    StoreFixture f;
    auto store = f.open();
    const auto outside = f.tmp.makeDir("elsewhere");
    const auto present = f.tmp.writeFile("home/p/file", "P");
    // For this item the folders q and r would have to be recreated, so the test covers making
    // folders through the link as well as moving files through it.
    const auto missingBelow = f.tmp.writeFile("home/p/q/r/file", "R");
    const auto entry = store->quarantine(f.item({present, missingBelow}));
    ASSERT_TRUE(entry);
    fs::remove_all(f.home / "p");
    fs::create_directory_symlink(outside, f.home / "p");

    const auto result = store->restoreEntry(entry->id);
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()), error(QuarantineError::Kind::restoreTargetRefused, present));
    EXPECT_TRUE(fs::is_empty(outside)); // no file and no recreated folder went through the link
    EXPECT_TRUE(somethingAt(entry->moves[0].stored));
    EXPECT_TRUE(somethingAt(entry->moves[1].stored));
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::committed);
}

TEST(QuarantineRestore, AFolderSwappedForALinkAfterTheChecksIsNotFollowed)
{
    StoreFixture f;
    const auto outside = f.tmp.makeDir("elsewhere");
    const auto original = f.tmp.writeFile("home/p/file", "P");
    auto store = f.open();
    const auto entry = store->quarantine(f.item({original}));
    ASSERT_TRUE(entry);

    // The entry was made by a store without this seam, so the swap below happens during the
    // restore and not during the quarantine. With a single item there is one move and therefore
    // one swap.
    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    // A copy of the real move is kept because the slot is overwritten next; calling through the
    // slot from inside the wrapper would call the wrapper again.
    auto liveMove = seams.fileSystem->move;
    seams.fileSystem->move = [&, liveMove](const ItemLocation& s, const ItemLocation& t) {
        fs::rename(f.home / "p", f.home / "p-aside");
        fs::create_directory_symlink(outside, f.home / "p");
        return liveMove(s, t);
    };
    store = f.open(seams);
    // The restore succeeds: the file lands in the folder that was checked, which now has another
    // name, and nothing reaches the folder behind the link.
    ASSERT_TRUE(store->restoreEntry(entry->id));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(readText(f.home / "p-aside" / "file"), "P");
}

TEST(QuarantineRestore, TakesTheStoredItemFromTheProvenEntryFolderEvenWhenItsPathChanged)
{
    StoreFixture f;
    const auto outside = f.tmp.makeDir("elsewhere");
    const auto original = f.tmp.writeFile("home/a", "ours");
    auto store = f.open();
    const auto entry = store->quarantine(f.item({original}));
    ASSERT_TRUE(entry);

    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    auto liveMove = seams.fileSystem->move;
    seams.fileSystem->move = [&, liveMove](const ItemLocation& s, const ItemLocation& t) {
        // The entry folder becomes a link to a folder holding a file of the stored name.
        std::ofstream(outside / s.path.filename()) << "not ours";
        // The stored item leaves its recorded path together with its folder. A source looked up by
        // path now would be the foreign file of the same name.
        fs::rename(s.path.parent_path(), f.tmp / "moved-entry");
        fs::create_directory_symlink(outside, s.path.parent_path());
        return liveMove(s, t);
    };
    store = f.open(seams);
    ASSERT_TRUE(store->restoreEntry(entry->id));
    EXPECT_EQ(readText(original), "ours");
    EXPECT_EQ(readText(outside / entry->moves[0].stored.filename()), "not ours");
}

TEST(QuarantineRestore, AnItemOfManyFilesNeedsFewDescriptors)
{
    StoreFixture f;
    std::vector<fs::path> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(f.tmp.writeFile("home/logs/log" + std::to_string(i), "x"));
    // Each folder is held once however many of the item's files lie in it.
    const auto verdict = runInChild([&]() -> std::string {
        // 64 descriptors for 200 files: holding one for each file would run out. The limit is set
        // in the child, so later tests keep theirs, and before the store is opened, so the store's
        // own descriptors count too.
        const rlimit few{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return "setrlimit failed";
        auto store = f.open();
        auto entry = store->quarantine(f.item(files));
        if (!entry)
            return "quarantine failed";
        if (const auto restored = store->restoreEntry(entry->id); !restored)
            return "restore failed: " + quarantineErrorOf(restored.error()).description().toStdString();
        if (!fs::exists(files.back()))
            return "not restored";
        // Restoring forgot the first entry, so the files are quarantined again to put the purge
        // under the same limit.
        entry = store->quarantine(f.item(files));
        if (!entry)
            return "second quarantine failed";
        const auto report = store->purgeAll();
        if (!report || report->removedEntryIDs.size() != 1 || !report->skipped.empty())
            return "purge failed";
        return somethingAt(entry->moves.back().stored) ? "not purged" : "";
    });
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantineRestore, RefusesStoredPathsItCannotVouchFor)
{
    StoreFixture f;
    auto store = f.open();
    const auto entry = store->quarantine(f.item({f.tmp.writeFile("home/a", "A")}));
    ASSERT_TRUE(entry);
    // Kept from before the edits, because the manifest's copy is overwritten below and has to be
    // put back.
    const auto stored = entry->moves[0].stored;

    // A stored path outside the entry's folder: even an existing file there is not touched.
    const auto outside = f.tmp.writeFile("home/Documents/precious", "keep");
    editEntry(f, [&](QuarantineEntry& e) { e.moves[0].stored = outside; });
    EXPECT_EQ(quarantineErrorOf(store->restoreEntry(entry->id).error()),
              error(QuarantineError::Kind::storedOutsideQuarantine, outside));
    EXPECT_EQ(readText(outside), "keep");

    // A disk that is not mounted.
    editEntry(f, [&](QuarantineEntry& e) {
        // The true path goes back in, so the unknown disk is the one thing left to refuse.
        e.moves[0].stored = stored;
        e.moves[0].volumeUUID = QStringLiteral("00000000-0000-0000-0000-00000000DEAD");
    });
    EXPECT_EQ(quarantineErrorOf(store->restoreEntry(entry->id).error()),
              error(QuarantineError::Kind::diskNotConnected, stored));

    // No volume recorded and the stored item is missing: its disk cannot be known.
    editEntry(f, [&](QuarantineEntry& e) {
        // With neither volume field set, nothing tells a deleted item from one on a disk that is
        // not connected. The answer is the cautious one, disk not connected, where an entry with a
        // recorded volume reports the item as missing.
        e.moves[0].volumeUUID.reset();
        e.moves[0].volumeRoot.reset();
        e.moves[0].stored = stored.parent_path() / "9-missing";
    });
    EXPECT_EQ(quarantineErrorOf(store->restoreEntry(entry->id).error()),
              error(QuarantineError::Kind::diskNotConnected, stored.parent_path() / "9-missing"));
    EXPECT_TRUE(fs::exists(stored));
}

TEST(QuarantineRestore, ADeletedQuarantineFolderMakesItsItemsGone)
{
    StoreFixture f;
    auto store = f.open();
    const auto entry = store->quarantine(f.item({f.tmp.writeFile("home/a", "A")}));
    ASSERT_TRUE(entry);
    fs::remove_all(f.root);
    // The volume is recorded and still mounted, so the item counts as gone and not as being on an
    // absent disk.
    EXPECT_EQ(quarantineErrorOf(store->restoreEntry(entry->id).error()),
              error(QuarantineError::Kind::storedMissing, entry->moves[0].stored));
}

TEST(QuarantineRestore, AFailedMoveBackKeepsTheEntryCommittedAndRemovesRecreatedFolders)
{
    StoreFixture f;
    const auto a = f.tmp.writeFile("home/p/a", "A");
    const auto b = f.tmp.writeFile("home/p/b", "B");
    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    auto move = seams.fileSystem->move;
    seams.fileSystem->move = [move, b](const fs::path& s, const fs::path& t) -> std::expected<void, SystemCallError> {
        // The test is on the target, so quarantining b passes, as its target then is a path in the
        // store. Only the way back to the original fails.
        if (t == b)
            return std::unexpected(SystemCallError{"renameat2", EIO});
        return move(s, t);
    };
    auto store = f.open(seams);
    const auto entry = store->quarantine(f.item({a, b}));
    ASSERT_TRUE(entry);
    fs::remove(f.home / "p");
    const auto result = store->restoreEntry(entry->id);
    ASSERT_FALSE(result);
    // The error names the original that could not be reached and carries the error number of the
    // failed call.
    EXPECT_EQ(quarantineErrorOf(result.error()), (QuarantineError{QuarantineError::Kind::moveFailed, qtext(b), EIO}));
    // The folder was recreated for this restore and is removed again after the failure. That
    // requires it to be empty, so the other file cannot have stayed in it; it has to be in the
    // store, as checked next.
    EXPECT_FALSE(fs::exists(f.home / "p"));
    EXPECT_TRUE(fs::exists(entry->moves[0].stored));
    ASSERT_EQ(f.onDisk().size(), 1u);
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::committed);
}

TEST(QuarantineRestore, ADiskMountedElsewhereRestoresBelowItsNewMountPoint)
{
    StoreFixture f;
    const auto first = f.tmp.makeDir("mnt/first");
    const auto second = f.tmp.makeDir("mnt/second");
    const auto verdict = runInChild(
        [&]() -> std::string {
            // A tmpfs stands in for a separate disk with a root of its own, which the quarantine
            // folder is expected to lie in.
            if (::mount("none", first.c_str(), "tmpfs", 0, nullptr) != 0)
                return "tmpfs mount failed";
            fs::create_directories(first / "project/build");
            std::ofstream(first / "project/build/out") << "built";
            auto store = f.open();
            const auto entry = store->quarantine(f.item({first / "project/build"}));
            if (!entry)
                return "quarantine failed";
            // The search from position 0 compared with 0 is a test for a prefix.
            if (entry->moves[0].stored.native().rfind((first / ".Sorvaline-Quarantine").native(), 0) != 0)
                return "stored outside the disk's own root: " + entry->moves[0].stored.native();
            // The same file system now appears under the second folder, while the manifest still
            // holds paths below the first.
            if (::mount(first.c_str(), second.c_str(), nullptr, MS_MOVE, nullptr) != 0)
                return "move mount failed";
            // Both ends have to be carried over to the new mount point: first/project/build in the
            // entry becomes second/project/build on disk, and the stored path changes in the same
            // way.
            const auto report = store->restoreEntry(entry->id);
            if (!report)
                return "restore failed";
            if (readText(second / "project/build/out") != "built")
                return "the file is not back below the new mount point";
            return store->entries().empty() ? "" : "the entry stayed";
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}
