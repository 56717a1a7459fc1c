/*
 * Drives the store's three ways of emptying itself (by age, by a set of ids, and in full) and
 * compares the returned report with what is left on disk and in the manifest. A typical test opens
 * a store on a fixture, quarantines items, then changes the clock, the manifest file or the stored
 * folders behind the store's back before it purges. Seams must be filled in before the store is
 * opened with them. Work that needs mounts or an unprivileged user runs in a forked child, which
 * returns a failure text, empty for success. The last test checks the day countdown alone, without
 * a store.
 */
#include "actions/QuarantineRetentionPeriod.h"
#include "actions/QuarantineStore.h"
#include "files/TreeRemoval.h"
#include "system/SizeMeasurer.h"

#include "ForkedChild.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace sorvaline;
using namespace sorvaline::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A failed purge is recorded as a non-fatal failure and turned into an empty report, so the caller
// can go on comparing. A test that expects an empty report still fails then, through the check in
// here.
QuarantinePurgeReport reportOf(const std::expected<QuarantinePurgeReport, QuarantineStore::OperationError>& result)
{
    EXPECT_TRUE(result);
    return result ? *result : QuarantinePurgeReport{};
}

// Plays another process that rewrites the manifest: it reads the file, changes one entry and
// writes the whole list back. The open store is not told, so tests using this rely on the purge
// reading the file again. The assertions return from this helper alone; the calling test goes on
// after a fatal failure here.
void editEntry(const StoreFixture& f, std::size_t index, const std::function<void(QuarantineEntry&)>& change)
{
    auto entries = f.onDisk();
    ASSERT_GT(entries.size(), index);
    change(entries[index]);
    ASSERT_TRUE(QuarantineManifest::write(entries, f.manifest));
}

} // namespace

// Pins the age limit to the second. Seven days are 604800 seconds: an entry of exactly that age
// stays, one of 604801 seconds goes.
TEST(QuarantinePurge, PurgesCommittedEntriesOlderThanTheCutOff)
{
    StoreFixture f;
    auto store = f.open();
    const auto old = store->quarantine(f.item({f.tmp.makeDir("home/old")}));
    ASSERT_TRUE(old);
    // Ages are counted from the time the store recorded, so the clock is set relative to it and
    // the boundary is exact.
    const QDateTime movedAt = old->movedAt;

    *f.clock = movedAt.addSecs(7 * 86400); // exactly seven days: stays
    EXPECT_EQ(reportOf(store->purgeOlderThan(7)), QuarantinePurgeReport{});
    EXPECT_TRUE(fs::exists(old->moves[0].stored));

    *f.clock = movedAt.addSecs(7 * 86400 + 1);
    EXPECT_EQ(reportOf(store->purgeOlderThan(7)), (QuarantinePurgeReport{12345, {old->id}, {}}));
    EXPECT_FALSE(fs::exists(old->moves[0].stored));
    EXPECT_TRUE(f.onDisk().empty());
    // The root itself remains but is empty, so the purge also took away the folders that had held
    // the stored item.
    EXPECT_TRUE(fs::is_empty(f.root));

    // Zero days: everything moved before this instant.
    const auto recent = store->quarantine(f.item({f.tmp.makeDir("home/recent")}));
    ASSERT_TRUE(recent);
    *f.clock = f.clock->addSecs(1);
    // One second after the move the entry is older than a limit of zero days. Without that step
    // its age would equal the limit and, as in the seven-day case above, it would stay.
    EXPECT_EQ(reportOf(store->purgeOlderThan(0)).removedEntryIDs, std::vector<QUuid>{recent->id});
}

TEST(QuarantinePurge, PurgingByIDsLeavesEveryOtherEntryInPlace)
{
    StoreFixture f;
    auto store = f.open();
    const auto asked = store->quarantine(f.item({f.tmp.makeDir("home/asked")}));
    const auto later = store->quarantine(f.item({f.tmp.makeDir("home/later")}));
    const auto incomplete = store->quarantine(f.item({f.tmp.makeDir("home/incomplete")}));
    ASSERT_TRUE(asked && later && incomplete);
    // Index 2 is the third entry: the manifest lists entries in the order they were quarantined,
    // which the checks on left[0] and left[1] below rely on as well.
    editEntry(f, 2, [](QuarantineEntry& e) { e.state = QuarantineEntryState::incomplete; });

    // An id the store does not know, and an entry that is not committed, are passed over.
    const QSet<QUuid> ids{asked->id, incomplete->id, QUuid::createUuid()};
    // Three ids go in and one comes out. The unknown id and the incomplete entry are not even
    // listed as skipped, so a caller that must know what happened to an id has to compare it with
    // the removed ones.
    EXPECT_EQ(reportOf(store->purgeEntriesWithIDs(ids)), (QuarantinePurgeReport{12345, {asked->id}, {}}));
    EXPECT_FALSE(fs::exists(asked->moves[0].stored));
    EXPECT_TRUE(fs::exists(later->moves[0].stored));
    EXPECT_TRUE(fs::exists(incomplete->moves[0].stored));
    const auto left = f.onDisk();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, later->id);
    EXPECT_EQ(left[1].id, incomplete->id);

    // An empty set means nothing to purge. It must not be read as a missing filter, which would
    // empty the whole store.
    EXPECT_EQ(reportOf(store->purgeEntriesWithIDs({})), QuarantinePurgeReport{});
    EXPECT_EQ(f.onDisk().size(), 2u);
}

TEST(QuarantinePurge, ANegativeAgeIsRefusedWithoutTheLock)
{
    StoreFixture f;
    auto store = f.open({}, StoreOperationLock::make(f.manifest.parent_path() / "store-operation.lock", 10s, 50ms));
    auto other = StoreOperationLock::make(f.manifest.parent_path() / "store-operation.lock");
    // The lock is held by a second lock object on the same path until the test ends. The answer
    // below must therefore come from the age check, made before the lock is needed, and not from a
    // failure to get the lock.
    auto held = other->acquire();
    ASSERT_TRUE(held);
    const auto result = store->purgeOlderThan(-1);
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()).kind, QuarantineError::Kind::invalidAge);
}

TEST(QuarantinePurge, OnlyCommittedEntriesAreTouchedAndNothingIsWrittenForNothing)
{
    StoreFixture f;
    // The counter is shared by pointer, so copies of the writer function made while the seams are
    // handed over still count in the same integer.
    auto writes = std::make_shared<int>(0);
    QuarantineStore::Seams seams;
    seams.writeManifest = [writes](const std::vector<QuarantineEntry>& e, const fs::path& u) {
        ++*writes;
        return QuarantineManifest::write(e, u);
    };
    auto store = f.open(seams);
    EXPECT_EQ(reportOf(store->purgeAll()), QuarantinePurgeReport{});
    const auto a = store->quarantine(f.item({f.tmp.makeDir("home/a")}));
    const auto b = store->quarantine(f.item({f.tmp.makeDir("home/b")}));
    ASSERT_TRUE(a && b);
    // These edits call the manifest writer directly and not through the seam, so they do not add
    // to the count.
    editEntry(f, 0, [](QuarantineEntry& e) { e.state = QuarantineEntryState::pending; });
    editEntry(f, 1, [](QuarantineEntry& e) { e.state = QuarantineEntryState::incomplete; });
    // Taken after both quarantine calls, because those save the manifest themselves. From here on
    // the count may rise only if the purge writes, and with nothing to purge it must not.
    const int before = *writes;
    EXPECT_EQ(reportOf(store->purgeAll()), QuarantinePurgeReport{});
    EXPECT_EQ(*writes, before);
    EXPECT_TRUE(fs::exists(a->moves[0].stored) && fs::exists(b->moves[0].stored));
}

TEST(QuarantinePurge, AnEntryWithAnItemOnAnUnmountedDiskIsKeptWhole)
{
    StoreFixture f;
    auto store = f.open();
    const auto entry = store->quarantine(f.item({f.tmp.makeDir("home/a"), f.tmp.makeDir("home/b")}));
    ASSERT_TRUE(entry);
    // Only the second item gets a volume id that is not connected; the first could be deleted at
    // once. It has to stay all the same, so the disks of an entry's items are checked before the
    // first deletion.
    editEntry(f, 0, [](QuarantineEntry& e) { e.moves[1].volumeUUID = QStringLiteral("00000000-0000-0000-0000-00000000DEAD"); });
    const auto report = reportOf(store->purgeAll());
    EXPECT_EQ(report, (QuarantinePurgeReport{0, {}, {{entry->id, QuarantinePurgeSkipReason::diskNotConnected,
                                                        qtext(entry->moves[1].stored)}}}));
    EXPECT_TRUE(fs::exists(entry->moves[0].stored));
    EXPECT_EQ(f.onDisk().size(), 1u);

    // An entry without moves says so.
    editEntry(f, 0, [](QuarantineEntry& e) { e.moves.clear(); });
    // There is no item to name here, so the path in the skip record is empty.
    EXPECT_EQ(reportOf(store->purgeAll()).skipped,
              (std::vector<QuarantinePurgeSkip>{{entry->id, QuarantinePurgeSkipReason::invalidEntry, {}}}));
}

// With the whole quarantine root gone there is nothing left to delete, and keeping the entry would
// list it forever. It is reported as removed, with 0 bytes freed, because this purge gained no
// space.
TEST(QuarantinePurge, AnEntryWhoseQuarantineFolderWasDeletedIsDroppedWithNothingFreed)
{
    StoreFixture f;
    auto store = f.open();
    const auto entry = store->quarantine(f.item({f.tmp.makeDir("home/a")}));
    ASSERT_TRUE(entry);
    fs::remove_all(f.root);
    EXPECT_EQ(reportOf(store->purgeAll()), (QuarantinePurgeReport{0, {entry->id}, {}}));
    EXPECT_TRUE(f.onDisk().empty());
}

TEST(QuarantinePurge, NeverFollowsALinkOutOfTheQuarantine)
{
    StoreFixture f;
    auto store = f.open();
    const auto outside = f.tmp.writeFile("precious/file", "keep");
    const auto tree = f.tmp.makeDir("home/tree");
    fs::create_directory_symlink(outside.parent_path(), tree / "link");
    fs::create_symlink(outside, f.home / "file-link");
    // Both shapes of link are covered: one inside a stored tree, which the walk meets on its way,
    // and one that is a stored item itself. Deleting either must remove the link and leave its
    // target.
    const auto entry = store->quarantine(f.item({tree, f.home / "file-link"}));
    ASSERT_TRUE(entry);
    EXPECT_EQ(reportOf(store->purgeAll()).removedEntryIDs, std::vector<QUuid>{entry->id});
    EXPECT_EQ(readText(outside), "keep");
    EXPECT_FALSE(somethingAt(entry->moves[0].stored));
    EXPECT_FALSE(somethingAt(entry->moves[1].stored));
}

TEST(QuarantinePurge, AnEntryFolderSwappedForALinkAfterItsProofLeavesTheLinkedFolderAlone)
{
    StoreFixture f;
    const auto outside = f.tmp.makeDir("precious");
    QuarantineStore::Seams seams;
    // Runs between the store's checks and its deletion. It captures the local paths by reference,
    // so they have to be declared before the store and outlive it.
    seams.beforeDelete = [&](const fs::path& stored) {
        // Another process puts a link where the proven entry folder was; the folder it points at holds
        // a file of the stored item's name.
        std::ofstream(outside / stored.filename()) << "keep";
        // The real folder must be moved away first, since a link cannot be created at a path that
        // is still taken.
        fs::rename(stored.parent_path(), f.tmp / "moved-entry");
        fs::create_directory_symlink(outside, stored.parent_path());
    };
    auto store = f.open(seams);
    const auto entry = store->quarantine(f.item({f.tmp.writeFile("home/a", "A")}));
    ASSERT_TRUE(entry);
    const auto report = reportOf(store->purgeAll());
    // The deletion has to work from the entry folder that was checked, not from its path. Resolved
    // again, the path would now lead to the file of the same name in the linked folder.
    EXPECT_EQ(readText(outside / entry->moves[0].stored.filename()), "keep");
    EXPECT_FALSE(somethingAt(f.tmp / "moved-entry" / entry->moves[0].stored.filename())); // ours went
    // The entry counts as removed because its own item is gone, even though its old path now shows
    // something else.
    EXPECT_EQ(report.removedEntryIDs, std::vector<QUuid>{entry->id});
}

TEST(QuarantinePurge, AMountInsideAStoredTreeIsNeverEntered)
{
    StoreFixture f;
    const auto foreign = f.tmp.writeFile("foreign/data", "not ours");
    // The mount is made in a child process so that it does not outlast it. The lambda returns text
    // instead of using gtest macros, because a failure recorded in a forked child would not reach
    // the parent's results.
    const auto verdict = runInChild(
        [&]() -> std::string {
            auto store = f.open();
            const auto tree = f.tmp.makeDir("home/tree");
            fs::create_directories(tree / "mounted");
            std::ofstream(tree / "plain") << "ours";
            const auto other = f.tmp.makeDir("home/other");
            const auto entry = store->quarantine(f.item({tree, other}));
            if (!entry)
                return "quarantine failed";
            // A bind mount shares the device number with the tree: only the mount id tells them apart.
            if (::mount(foreign.parent_path().c_str(), (entry->moves[0].stored / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            const auto report = store->purgeAll();
            if (!report)
                return "purge failed";
            // Nothing counts as freed while the entry stays, although the second item and one file
            // of the first are gone by now. The skip record names the item that could not be
            // deleted completely.
            const QuarantinePurgeReport expected{0, {}, {{entry->id, QuarantinePurgeSkipReason::deleteFailed,
                                                         qtext(entry->moves[0].stored)}}};
            if (*report != expected)
                return "unexpected report";
            if (readText(entry->moves[0].stored / "mounted/data") != "not ours")
                return "the walk went into the mount";
            // One undeletable item does not end the work on the entry: the rest of its own tree
            // and the item after it are still deleted.
            if (somethingAt(entry->moves[1].stored) || somethingAt(entry->moves[0].stored / "plain"))
                return "the deletable items were not deleted";
            return store->entries().size() == 1 ? "" : "the entry did not stay";
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
    EXPECT_EQ(readText(foreign), "not ours");

    // With the mount gone, a later purge finishes the entry.
    auto store = f.open();
    // The manifest is on disk, so the entry left by the child is found by this newly opened store,
    // and a second purge takes up where the first one ended.
    const auto report = reportOf(store->purgeAll());
    EXPECT_EQ(report.removedEntryIDs.size(), 1u);
    EXPECT_TRUE(f.onDisk().empty());
}

// A folder without write permission keeps its contents from being deleted by an ordinary owner.
// The purge has to add that permission itself, on two nested folders here, with modes 0555 and
// 0500.
TEST(QuarantinePurge, GrantsTheOwnerWriteAccessToDeleteAReadOnlyTree)
{
    StoreFixture f;
    const uid_t nobody = 65534;
    const auto verdict = runInChild([&]() -> std::string {
        // Everything belongs to an unprivileged user, who is who runs the purge: as root, permissions
        // would never stop the deletion.
        const auto tree = f.tmp.makeDir("home/tree/locked/deeper");
        std::ofstream(tree / "file") << "x";
        if (::chmod(f.tmp.path().c_str(), 0755) != 0)
            return "chmod failed";
        // Ownership has to change before the privileges are dropped, as an ordinary user cannot
        // give files away. The call used acts on a link itself and not on its target.
        for (const auto& e : fs::recursive_directory_iterator(f.tmp.path()))
            (void)!::lchown(e.path().c_str(), nobody, nobody);
        (void)!::lchown(f.tmp.path().c_str(), nobody, nobody);
        ::chmod((f.home / "tree/locked").c_str(), 0555);
        ::chmod(tree.c_str(), 0500);
        if (!test::dropToNobody())
            return "could not drop privileges";
        // Opened after the drop, so what the store creates belongs to the same user that later
        // purges it.
        auto store = f.open();
        const auto entry = store->quarantine(f.item({f.home / "tree"}));
        if (!entry)
            return "quarantine failed";
        // A control: plain removal has to fail and leave the innermost file. If it succeeded, the
        // purge below would pass without ever having to grant access.
        if (removeTree(entry->moves[0].stored) || fs::exists(entry->moves[0].stored / "locked/deeper/file") == false)
            return "the read-only tree was deletable without help, so this test shows nothing";
        const auto report = store->purgeAll();
        if (!report || report->removedEntryIDs.size() != 1 || !report->skipped.empty())
            return "the purge did not remove the entry";
        return somethingAt(entry->moves[0].stored) ? "the tree is still there" : "";
    });
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantinePurge, GrantingAccessGoesThroughTheProvenFolderToo)
{
    StoreFixture f;
    const uid_t nobody = 65534;
    // Made before the ownership change below, so the unprivileged child can later build its
    // look-alike tree in here.
    const auto outside = f.tmp.makeDir("precious");
    const auto verdict = runInChild([&]() -> std::string {
        const auto tree = f.tmp.makeDir("home/tree/locked");
        std::ofstream(tree / "file") << "x";
        if (::chmod(f.tmp.path().c_str(), 0755) != 0)
            return "chmod failed";
        for (const auto& e : fs::recursive_directory_iterator(f.tmp.path()))
            (void)!::lchown(e.path().c_str(), nobody, nobody);
        (void)!::lchown(f.tmp.path().c_str(), nobody, nobody);
        ::chmod(tree.c_str(), 0500);
        if (!test::dropToNobody())
            return "could not drop privileges";
        QuarantineStore::Seams seams;
        seams.beforeDelete = [&](const fs::path& stored) {
            // A read-only folder of the stored name outside, and a link to it where the entry folder was.
            fs::create_directories(outside / stored.filename() / "locked");
            // The file is written before its folder loses write permission; the other way round it
            // could not be created.
            std::ofstream(outside / stored.filename() / "locked" / "file") << "keep";
            ::chmod((outside / stored.filename() / "locked").c_str(), 0500);
            fs::rename(stored.parent_path(), f.tmp / "moved-entry");
            fs::create_directory_symlink(outside, stored.parent_path());
        };
        auto store = f.open(seams);
        const auto entry = store->quarantine(f.item({f.home / "tree"}));
        if (!entry)
            return "quarantine failed";
        const auto name = entry->moves[0].stored.filename();
        const auto report = store->purgeAll();
        struct stat st {};
        // The mask drops the file type bits and leaves the permissions. They must still be exactly
        // 0500: permission granted through the path would have followed the link and changed this
        // folder.
        if (::lstat((outside / name / "locked").c_str(), &st) != 0 || (st.st_mode & 07777) != 0500)
            return "the folder outside was given access";
        if (readText(outside / name / "locked" / "file") != "keep")
            return "a file outside was deleted";
        if (somethingAt(f.tmp / "moved-entry" / name))
            return "the stored tree was not deleted";
        return report && report->removedEntryIDs.size() == 1 ? "" : "the entry was not removed";
    });
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantinePurge, AnImmutableFileStopsThePurgeAndTheEntrySaysWhatIsLeft)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mark a file immutable";
    StoreFixture f;
    const auto tree = f.tmp.makeDir("home/tree");
    for (int i = 0; i < 5; ++i)
        std::ofstream(tree / ("f" + std::to_string(i))) << std::string(3000, 'x');
    auto store = f.open();
    const auto entry = store->quarantine(f.item({tree, f.tmp.writeFile("home/other", "o")}));
    ASSERT_TRUE(entry);
    // One of the five files, f0 to f4, is made undeletable, so its folder cannot go either.
    const auto pinned = entry->moves[0].stored / "f4";
    // Reads the present flags and changes one bit, so other attributes of the file are kept. The
    // descriptor is read-only because an immutable file cannot be opened for writing. Returns
    // false when the file cannot be opened or the file system refuses.
    const auto flags = [&](bool on) {
        const int fd = ::open(pinned.c_str(), O_RDONLY | O_CLOEXEC);
        int value = 0;
        const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &value) == 0
            && (value = on ? value | FS_IMMUTABLE_FL : value & ~FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0);
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    if (!flags(true))
        GTEST_SKIP() << "the file system of the temporary folder cannot mark a file immutable";
    // Clears the flag on every way out of the test, failed assertions included. It is declared
    // after the fixture and so is destroyed before it. Once the file is gone, opening it fails and
    // the call does nothing.
    struct Unpin {
        std::function<bool(bool)> flags;
        ~Unpin() { flags(false); }
    } unpin{flags};

    const auto report = reportOf(store->purgeAll());
    EXPECT_TRUE(report.removedEntryIDs.empty());
    EXPECT_EQ(report.freedBytes, 0);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, QuarantinePurgeSkipReason::deleteFailed);
    EXPECT_FALSE(somethingAt(entry->moves[1].stored));
    ASSERT_TRUE(somethingAt(pinned));

    // The entry says that its emptying began and how much is left; it is never restored in part.
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, QuarantineEntryState::purging);
    // The recorded size is now that of the remains, not the figure from the time of the move. It
    // is compared with a fresh measurement because it depends on what the purge managed to delete.
    EXPECT_EQ(entries[0].bytes, SizeMeasurer::measure(entry->moves[0].stored).allocatedBytes);
    const auto restored = store->restoreEntry(entry->id);
    ASSERT_FALSE(restored);
    EXPECT_EQ(quarantineErrorOf(restored.error()).kind, QuarantineError::Kind::entryNotRestorable);
    EXPECT_FALSE(somethingAt(tree));

    // Unpinned, the next emptying (also the one by age) finishes it.
    ASSERT_TRUE(flags(false));
    // The clock has not moved, so the entry is far younger than seven days. It goes all the same:
    // once emptying has begun, age no longer protects an entry.
    const auto finished = reportOf(store->purgeOlderThan(7));
    EXPECT_EQ(finished.removedEntryIDs, std::vector<QUuid>{entry->id});
    EXPECT_EQ(finished.freedBytes, entries[0].bytes);
    EXPECT_TRUE(f.onDisk().empty());
}

TEST(QuarantinePurge, AFailedSaveStillHidesThePurgedEntries)
{
    StoreFixture f;
    // The write that fails: counted down with each write, the one reaching 0 fails.
    auto failIn = std::make_shared<int>(0);
    QuarantineStore::Seams seams;
    seams.writeManifest = [failIn](const std::vector<QuarantineEntry>& e, const fs::path& u) -> std::expected<void, SystemCallError> {
        // With 1 the next write fails; with 2 the next one passes (2 to 1) and the one after it
        // fails (1 to 0). At 0 the writer works normally again.
        if (*failIn > 0 && --*failIn == 0)
            return std::unexpected(SystemCallError{"write", EIO});
        return QuarantineManifest::write(e, u);
    };
    auto store = f.open(seams);
    const auto entry = store->quarantine(f.item({f.tmp.makeDir("home/a")}));
    ASSERT_TRUE(entry);
    // The purge cannot record that it begins: nothing is deleted, the entry stays restorable.
    *failIn = 1;
    const auto unmarked = store->purgeAll();
    ASSERT_FALSE(unmarked);
    EXPECT_EQ(quarantineErrorOf(unmarked.error()).kind, QuarantineError::Kind::manifestWriteFailed);
    EXPECT_TRUE(fs::exists(entry->moves[0].stored));
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::committed);
    // The purge's last save fails.
    *failIn = 2;
    // This purge saves twice: first to mark the entry as being purged, then to drop it. The second
    // save fails, when the item has already been deleted.
    const auto result = store->purgeAll();
    ASSERT_FALSE(result);
    const auto error = quarantineErrorOf(result.error());
    // The error carries the report of what was done, so a caller can still tell the freed bytes
    // and removed ids after a failed save.
    EXPECT_EQ(error, QuarantineError::manifestSaveFailed(QuarantinePurgeReport{12345, {entry->id}, {}}));
    EXPECT_FALSE(fs::exists(entry->moves[0].stored));
    EXPECT_EQ(f.onDisk().size(), 1u); // the file still lists it ...
    EXPECT_TRUE(store->entries().empty()); // ... but the store never shows it again
    const auto next = store->quarantine(f.item({f.tmp.makeDir("home/b")}));
    ASSERT_TRUE(next);
    EXPECT_EQ(f.onDisk(), std::vector<QuarantineEntry>{*next}); // and the next commit drops it
}

TEST(QuarantineRetentionPeriod, DaysLeftRoundUpBetweenZeroAndSeven)
{
    const QDateTime now(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
    // A negative number of seconds puts the move after the present, as happens when the clock was
    // set back.
    struct Case {
        qint64 movedSecondsAgo;
        int expected;
    };
    // Part days round up: after 6 days and 1 hour 23 hours are left, giving 1, and one second
    // short of 6 days leaves 86401 seconds, giving 2. The result is held between 0 and 7, so 30
    // days give 0 and a move in the future gives 7.
    for (const auto& c : std::vector<Case>{{0, 7}, {1, 7}, {6 * 86400 + 3600, 1}, {7 * 86400, 0}, {30 * 86400, 0},
                                           {-86400, 7}, {86400, 6}, {86400 + 1, 6}, {6 * 86400 - 1, 2}})
        EXPECT_EQ(QuarantineRetentionPeriod::daysLeft(now.addSecs(-c.movedSecondsAgo), now), c.expected)
            << c.movedSecondsAgo;
}
