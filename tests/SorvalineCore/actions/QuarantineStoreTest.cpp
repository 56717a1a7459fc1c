/*
 * Runs the quarantine store against real files in a temporary home and checks what ends up on
 * disk. A quarantine first saves a pending entry to the manifest, then moves the items into a day
 * folder and an entry folder, then saves the entry again as committed; the tests break this chain
 * at different points. Faults enter through the seams, which replace the manifest writer or the
 * move function, and through a lock held elsewhere. Results are compared across the returned
 * value, the store's own list and the manifest as read back from disk.
 */
#include "files/LockFile.h"
#include "actions/QuarantineLayout.h"
#include "actions/QuarantineManifest.h"
#include "actions/QuarantineStore.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace sorvaline;
using namespace sorvaline::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link is judged by itself and not by its target. The mask drops the file type
// bits, which lets a private folder compare equal to plain 0700. If the lstat fails, the zeroed
// struct yields 0 and the test is already marked as failed.
mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Counts direct children only. A missing folder also counts as 0, so an expected 0 means "nothing
// there" and does not prove that the folder exists.
std::size_t countIn(const fs::path& folder)
{
    if (!fs::exists(folder))
        return 0;
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

// Wraps the real writer and replaces one call with an EIO error that leaves the file untouched;
// calls before and after it write normally. The counter sits behind a shared pointer so that
// copies of the lambda keep one count, and the default argument is evaluated anew for each
// failingWrite call, so two writers do not share it.
QuarantineStore::ManifestWriter failingWrite(int failOnCall, std::shared_ptr<int> calls = std::make_shared<int>(0))
{
    return [failOnCall, calls](const std::vector<QuarantineEntry>& entries,
                               const fs::path& url) -> std::expected<void, SystemCallError> {
        // Counts from 1: with failOnCall 2, the first call compares 1 to 2 and writes, the second
        // compares 2 to 2 and fails.
        if (++*calls == failOnCall)
            return std::unexpected(SystemCallError{"write", EIO});
        return QuarantineManifest::write(entries, url);
    };
}

} // namespace

TEST(QuarantineStore, OpensWithoutAManifestAndCreatesItOnTheFirstCommit)
{
    StoreFixture f;
    auto store = f.open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries().empty());
    // Opening alone must not write: the file appears only once there is an entry to record.
    EXPECT_FALSE(somethingAt(f.manifest));
    const auto folder = f.tmp.makeDir("home/Library/Caches/app");
    ASSERT_TRUE(store->quarantine(f.item({folder})));
    EXPECT_EQ(f.onDisk().size(), 1u);
}

TEST(QuarantineStore, AnUnreadableManifestIsNeverRewritten)
{
    // One text is well-formed JSON with a version the store does not accept, the other is not JSON
    // at all; both must end in the same error kind.
    for (const std::string& bytes : {std::string(R"({"version": 2, "entries": []})"), std::string("{ not json")}) {
        StoreFixture f;
        f.tmp.writeFile(fs::relative(f.manifest, f.tmp.path()), bytes);
        // Calls open directly because a failure is expected here and the error has to be
        // inspected; f.open() hands back the store itself.
        auto store = QuarantineStore::open(f.manifest, QuarantineStore::makeQuarantineRoot(f.home), f.home, f.now());
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error().kind, QuarantineError::Kind::manifestUnreadable);
        // Byte equality shows that a refused opening neither resets nor reformats the file.
        EXPECT_EQ(readText(f.manifest), bytes);
    }
}

TEST(QuarantineStore, ARefreshThatMeetsAnUnreadableFileKeepsThePreviousList)
{
    StoreFixture f;
    auto store = f.open();
    ASSERT_TRUE(store->quarantine(f.item({f.tmp.makeDir("home/a")})));
    // A copy, so that the later comparison is against the list as it was before the file was
    // damaged.
    const auto before = store->entries();
    ASSERT_EQ(before.size(), 1u);
    // The temporary stream truncates the manifest and closes at the end of the statement, so the
    // broken text is on disk before the next read.
    std::ofstream(f.manifest) << "{ broken";
    EXPECT_EQ(store->entries(), before);
    // A commit on top of an unreadable file refuses rather than starting from nothing.
    const auto second = store->quarantine(f.item({f.tmp.makeDir("home/b")}));
    ASSERT_FALSE(second);
    EXPECT_EQ(quarantineErrorOf(second.error()).kind, QuarantineError::Kind::manifestUnreadable);
    // The refusal comes before any move, so the folder is still in its place.
    EXPECT_TRUE(fs::exists(f.home / "b"));
}

TEST(QuarantineStore, QuarantinesIntoDayAndEntryFoldersOfPrivateFolders)
{
    StoreFixture f;
    auto store = f.open();
    // Both folders have the same last name, so only the index in front of the stored name keeps
    // them apart inside one entry folder.
    std::vector<fs::path> urls = {f.tmp.makeDir("home/a/node_modules"), f.tmp.makeDir("home/b/node_modules")};
    // Adds f2 to f10, nine files, which with the two folders makes eleven moves and takes the
    // index to two digits.
    for (int i = 2; i < 11; ++i)
        urls.push_back(f.tmp.writeFile("home/files/f" + std::to_string(i), "x"));
    const auto entry = store->quarantine(f.item(urls));
    ASSERT_TRUE(entry);

    EXPECT_EQ(entry->state, QuarantineEntryState::committed);
    // The fixture's items are expected to be recorded with this size, however little the files
    // hold; a summary of two entries expects twice as much.
    EXPECT_EQ(entry->bytes, 12345);
    EXPECT_EQ(entry->movedAt, QDateTime(QDate(2025, 3, 7), QTime(10, 0, 0), Qt::UTC)); // no fraction
    // The expected path is rebuilt from the entry itself: root, then the day taken from movedAt,
    // then the id, then the index and the original name.
    const auto day = QuarantineLayout::dayFolderName(entry->movedAt).toStdString();
    const auto entryFolder = f.root / day / entry->idText().toStdString();
    ASSERT_EQ(entry->moves.size(), 11u);
    EXPECT_EQ(entry->moves[0].stored, entryFolder / "0-node_modules");
    EXPECT_EQ(entry->moves[1].stored, entryFolder / "1-node_modules");
    EXPECT_EQ(entry->moves[10].stored, entryFolder / "10-f10");
    EXPECT_TRUE(entry->moves[0].volumeUUID && entry->moves[0].volumeRoot);
    for (const auto& move : entry->moves) {
        EXPECT_FALSE(somethingAt(move.original));
        EXPECT_TRUE(somethingAt(move.stored));
    }
    // Each level is checked by itself, since a private root would not show that the folders below
    // it were created with the same mode.
    for (const auto& folder : {f.root, f.root / day, entryFolder})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    // Full equality with the entry read back shows that each compared field survives being written
    // and parsed.
    EXPECT_EQ(f.onDisk(), std::vector<QuarantineEntry>{*entry});
    EXPECT_EQ(store->totalBytes(), 12345);
}

TEST(QuarantineStore, NamesAtTheLengthLimitAreStoredShortenedAndRestoredWhole)
{
    StoreFixture f;
    auto store = f.open();
    std::string accented;
    // Each pass adds one two-byte character, so the loop ends at exactly 254 bytes, or 127
    // characters. That is legal under the 255-byte name limit, but with "1-" in front it would be
    // 256.
    while (accented.size() < 254)
        accented += "\xC3\xA9";
    const auto longest = f.tmp.writeFile("home/items/" + std::string(255, 'n'), "N");
    const auto wide = f.tmp.makeDir("home/items/" + accented);
    const auto entry = store->quarantine(f.item({longest, wide}));
    ASSERT_TRUE(entry) << quarantineErrorOf(entry.error()).description().toStdString();
    EXPECT_EQ(entry->moves[0].original, longest);
    EXPECT_EQ(entry->moves[1].original, wide);
    // "0-" and 255 letters would make 257 bytes, so the stored name must lose two and fill the
    // limit exactly. The accented name gets no such check: 253 bytes would remain after its
    // prefix, and an odd number cannot hold whole two-byte characters.
    EXPECT_EQ(entry->moves[0].stored.filename().native().size(), 255u);
    EXPECT_TRUE(somethingAt(entry->moves[1].stored));
    EXPECT_EQ(f.onDisk(), std::vector<QuarantineEntry>{*entry});

    // Restoring has to use the recorded original path, because the shortened stored name no longer
    // holds the full one.
    ASSERT_TRUE(store->restoreEntry(entry->id));
    EXPECT_EQ(readText(longest), "N");
    EXPECT_TRUE(fs::is_directory(wide));
}

TEST(QuarantineStore, ADayFolderThatIsALinkSendsNothingOutOfTheQuarantine)
{
    StoreFixture f;
    auto store = f.open();
    const auto outside = f.tmp.makeDir("elsewhere");
    // Computed from the fixture's clock, so the link sits exactly where the store will want its
    // day folder.
    const auto day = f.root / QuarantineLayout::dayFolderName(*f.clock).toStdString();
    fs::create_directories(f.root);
    fs::create_directory_symlink(outside, day);
    const auto a = f.tmp.writeFile("home/items/a", "A");
    const auto result = store->quarantine(f.item({a}));
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()).kind, QuarantineError::Kind::rootUnavailable);
    EXPECT_EQ(readText(a), "A");
    // Not even an entry folder may be created through the link, so the outside folder must stay
    // completely empty.
    EXPECT_EQ(countIn(outside), 0u);
    EXPECT_TRUE(f.onDisk().empty());
}

TEST(QuarantineStore, AFolderSwappedForALinkBeforeTheMoveStillReceivesTheFile)
{
    StoreFixture f;
    const auto outside = f.tmp.makeDir("elsewhere");
    const auto a = f.tmp.writeFile("home/items/a", "A");
    QuarantineStore::Seams seams;
    // Starts from the live functions, so only the move differs from normal operation.
    seams.fileSystem = QuarantineFileSystem::live();
    auto liveMove = seams.fileSystem->move;
    // Between the checks and the rename another process puts a link where the day folder was.
    seams.fileSystem->move = [&, liveMove](const ItemLocation& s, const ItemLocation& t) {
        // The target is root, day, entry, name; two parent steps lead from the file to the day
        // folder.
        const auto entryFolder = t.path.parent_path();
        const auto day = entryFolder.parent_path();
        fs::rename(day, f.root / "aside");
        fs::create_directory_symlink(outside, day);
        // Recreates the entry folder behind the link. Without it, a move that followed the path
        // again would merely fail; with it, such a move would succeed in the wrong place and be
        // caught below.
        fs::create_directory(outside / entryFolder.filename());
        return liveMove(s, t);
    };
    auto store = f.open(seams);
    const auto entry = store->quarantine(f.item({a}));
    ASSERT_TRUE(entry);
    const auto name = entry->moves[0].stored.filename();
    EXPECT_EQ(countIn(outside / entry->idText().toStdString()), 0u);
    // The file arrives in the folder that was checked, now named "aside", so the move is tied to
    // that folder and not to its path.
    EXPECT_EQ(readText(f.root / "aside" / entry->idText().toStdString() / name), "A");
}

TEST(QuarantineStore, AFailedMoveLeavesNoEntryAndNoEmptyFolders)
{
    StoreFixture f;
    auto store = f.open();
    const auto a = f.tmp.writeFile("home/items/a", "A");
    const auto b = f.tmp.writeFile("home/items/b", "B");
    const auto c = f.tmp.writeFile("home/items/c", "C");
    // The second target is taken the moment the first file has moved.
    QuarantineStore::Seams seams;
    seams.fileSystem = QuarantineFileSystem::live();
    auto liveMove = seams.fileSystem->move;
    seams.fileSystem->move = [liveMove](const fs::path& s, const fs::path& t) -> std::expected<void, SystemCallError> {
        auto moved = liveMove(s, t);
        // Fires once, after the first move. The second step then meets an existing file and the
        // third is never reached; while undoing, the target is named "a", so the condition does
        // not match again.
        if (moved && t.filename() == "0-a")
            std::ofstream(t.parent_path() / "1-b") << "squatter";
        return moved;
    };
    store = f.open(seams);
    const auto result = store->quarantine(f.item({a, b, c}));
    ASSERT_FALSE(result);
    // The error names the item whose step failed, not the first of the list, and carries the
    // system error.
    EXPECT_EQ(quarantineErrorOf(result.error()), (QuarantineError{QuarantineError::Kind::moveFailed, qtext(b), EEXIST}));
    EXPECT_EQ(readText(a), "A");
    EXPECT_EQ(readText(b), "B");
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_TRUE(store->entries().empty());
    // The squatter keeps its entry folder; nothing of ours is left beside it.
    ASSERT_EQ(countIn(f.root), 1u);
    // Follows the only child at each level: one day folder, in it one entry folder, in that only
    // the squatter.
    const auto day = fs::directory_iterator(f.root)->path();
    ASSERT_EQ(countIn(day), 1u);
    EXPECT_EQ(countIn(fs::directory_iterator(day)->path()), 1u);

    // When the failed step leaves nothing behind, neither the entry folder nor the day folder stays.
    StoreFixture g;
    const auto x = g.tmp.writeFile("home/items/x", "X");
    const auto y = g.tmp.writeFile("home/items/y", "Y");
    QuarantineStore::Seams vanishing;
    vanishing.fileSystem = QuarantineFileSystem::live();
    auto move = vanishing.fileSystem->move;
    vanishing.fileSystem->move = [move, y](const fs::path& s, const fs::path& t) -> std::expected<void, SystemCallError> {
        auto moved = move(s, t);
        // Takes the second source away once the first file has moved, which gives ENOENT. The undo
        // moves "0-x" back, so its source name does not match and y is not renamed twice.
        if (moved && s.filename() == "x")
            fs::rename(y, y.parent_path() / "y-aside");
        return moved;
    };
    auto clean = g.open(vanishing);
    const auto failed = clean->quarantine(g.item({x, y}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(quarantineErrorOf(failed.error()), (QuarantineError{QuarantineError::Kind::moveFailed, qtext(y), ENOENT}));
    EXPECT_EQ(readText(x), "X");
    EXPECT_TRUE(g.onDisk().empty());
    // The root may remain, but the day folder made for this attempt must be gone.
    EXPECT_EQ(countIn(g.root), 0u);
}

TEST(QuarantineStore, AnEntryFolderThatCannotBeCreatedLeavesOnlyADayFolderInUse)
{
    for (const bool dayInUse : {false, true}) {
        StoreFixture f;
        // A home folder so deep that the day folder still fits in a path but the entry folder does not.
        fs::path home = f.tmp.path() / "deep";
        // Adds 199-letter folders, 200 bytes each with the slash, while there is room; the last
        // name then fills the path to exactly 4040 bytes. Linux allows 4095 plus the terminator,
        // so 55 are left. The quarantine folder with its slash takes 22, leaving 33 for the day
        // and the entry.
        while (home.native().size() + 200 < 4040)
            home /= std::string(199, 'h');
        home /= std::string(4040 - home.native().size() - 1, 'h');
        fs::create_directories(home);
        const auto item = home / "x";
        fs::create_directory(item);
        const auto day = home / ".Sorvaline-Quarantine" / QuarantineLayout::dayFolderName(*f.clock).toStdString();
        if (dayInUse) { // something of another entry; its full name would not fit here either
            fs::create_directories(day);
            std::ofstream(day / "o") << "other";
        }
        // The manifest stays at its short path, so saving the pending entry works and only the
        // folder creation runs out of room.
        auto store = QuarantineStore::open(f.manifest, QuarantineStore::makeQuarantineRoot(home), home, f.now());
        ASSERT_TRUE(store);
        const auto result = (*store)->quarantine(f.item({item}));
        ASSERT_FALSE(result);
        const auto error = quarantineErrorOf(result.error());
        EXPECT_EQ(error.kind, QuarantineError::Kind::rootUnavailable);
        // Only the beginning is compared, as the reported path may be the day folder or something
        // below it.
        EXPECT_TRUE(error.path.startsWith(qtext(day)));
        EXPECT_TRUE(fs::is_directory(item));
        // A day folder made for this attempt is removed again, while one that holds something else
        // stays.
        EXPECT_EQ(fs::exists(day), dayInUse);
        EXPECT_TRUE(f.onDisk().empty());
    }
}

TEST(QuarantineStore, ARootThatIsNotAFolderIsRefused)
{
    StoreFixture f;
    auto store = f.open();
    // Placed after the store was opened, so the refusal has to come from the quarantine call and
    // not from opening.
    f.tmp.writeFile("home/.Sorvaline-Quarantine", "not a folder");
    const auto refused = store->quarantine(f.item({f.tmp.makeDir("home/second")}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(quarantineErrorOf(refused.error()), (QuarantineError{QuarantineError::Kind::rootUnavailable, qtext(f.root)}));
    EXPECT_TRUE(fs::exists(f.home / "second"));
}

TEST(QuarantineStore, ASaveFailureAfterTheMovesIsRepairedByTheNextOpening)
{
    StoreFixture f;
    QuarantineStore::Seams seams;
    seams.writeManifest = failingWrite(2); // the pending entry saves, the committed one does not
    auto store = f.open(seams);
    const auto folder = f.tmp.makeDir("home/cache");
    const auto result = store->quarantine(f.item({folder}));
    ASSERT_FALSE(result);
    // The item has already moved when the second save fails, so the error has its own kind and
    // names the original place.
    EXPECT_EQ(quarantineErrorOf(result.error()), (QuarantineError{QuarantineError::Kind::movedButNotRecorded, qtext(folder)}));
    ASSERT_EQ(f.onDisk().size(), 1u);
    // The pending entry is the only record of where the item went; losing it would leave the
    // stored folder unlisted.
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::pending);
    EXPECT_FALSE(somethingAt(folder));
    EXPECT_TRUE(somethingAt(f.onDisk()[0].moves[0].stored));

    // Opening while another store holds the operation lock leaves the entry pending.
    auto holderLock = StoreOperationLock::besideFile(f.manifest);
    auto held = holderLock->acquire();
    ASSERT_TRUE(held);
    // Opening still succeeds and lists the entry; it only leaves the repair undone.
    auto blocked = f.open({}, StoreOperationLock::besideFile(f.manifest));
    ASSERT_EQ(blocked->entries().size(), 1u);
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::pending);
    (*held)->release();

    // With the lock free, opening finds the item at its stored place, marks the entry committed
    // and saves that as well.
    auto reopened = f.open();
    ASSERT_EQ(reopened->entries().size(), 1u);
    EXPECT_EQ(reopened->entries()[0].state, QuarantineEntryState::committed);
    EXPECT_EQ(f.onDisk()[0].state, QuarantineEntryState::committed);
}

TEST(QuarantineStore, APendingSaveFailureMovesNothing)
{
    StoreFixture f;
    QuarantineStore::Seams seams;
    // The first save comes before any move, so failing it must leave both the item and the
    // quarantine folder untouched.
    seams.writeManifest = failingWrite(1);
    auto store = f.open(seams);
    const auto folder = f.tmp.makeDir("home/cache");
    const auto result = store->quarantine(f.item({folder}));
    ASSERT_FALSE(result);
    EXPECT_EQ(quarantineErrorOf(result.error()).kind, QuarantineError::Kind::manifestWriteFailed);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(countIn(f.root), 0u);
}

TEST(QuarantineStore, AnEntryRemovedElsewhereIsNotResurrected)
{
    StoreFixture f;
    auto first = f.open();
    auto second = f.open();
    const auto one = first->quarantine(f.item({f.tmp.makeDir("home/one")}));
    ASSERT_TRUE(one);
    // The second store was opened before the entry existed, so seeing it here means that entries()
    // reads the file again.
    ASSERT_EQ(second->entries().size(), 1u); // the second store has seen the entry
    ASSERT_TRUE(first->restoreEntry(one->id));
    // The second store still remembers "one". Its commit must build on the file as it is now, or
    // the restored entry would be written back.
    const auto two = second->quarantine(f.item({f.tmp.makeDir("home/two")}));
    ASSERT_TRUE(two);
    EXPECT_EQ(f.onDisk(), std::vector<QuarantineEntry>{*two});
    EXPECT_TRUE(fs::is_directory(f.home / "one"));
}

TEST(QuarantineStore, TwoStoresThatLoadedTheSameFileBothKeepTheirEntries)
{
    StoreFixture f;
    auto first = f.open();
    auto second = f.open();
    const auto a = first->quarantine(f.item({f.tmp.makeDir("home/a")}));
    // This store loaded an empty list; saving that list plus its own entry would drop a's. The
    // order on disk is the order of the commits.
    const auto b = second->quarantine(f.item({f.tmp.makeDir("home/b")}));
    ASSERT_TRUE(a && b);
    const auto disk = f.onDisk();
    ASSERT_EQ(disk.size(), 2u);
    EXPECT_EQ(disk[0].id, a->id);
    EXPECT_EQ(disk[1].id, b->id);
}

TEST(QuarantineStore, TwoProcessesQuarantiningAtOnceBothKeepTheirEntries)
{
    StoreFixture f;
    const auto a = f.tmp.makeDir("home/a");
    const auto b = f.tmp.makeDir("home/b");
    // The pipe is a starting signal: nothing is written to it, and the children wake on end of
    // file. That comes only when all write ends are closed, so each child closes its own copy
    // first; otherwise its read would wait forever.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const auto& folder : {a, b}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            // Opened before the wait, so both children hold the state from before either commit
            // and compete only in the quarantine call.
            auto store = QuarantineStore::open(f.manifest, QuarantineStore::makeQuarantineRoot(f.home), f.home, f.now());
            char byte;
            (void)!::read(go[0], &byte, 1); // both start together
            // The result leaves through the exit status. The child ends with _exit, which skips
            // destructors, so it cannot clean up the fixture the parent still uses.
            const bool done = store && (*store)->quarantine(f.item({folder}));
            ::_exit(done ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]); // releases both readers
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto disk = f.onDisk();
    ASSERT_EQ(disk.size(), 2u);
    // No entry may be left pending, which would mean that one process overwrote the other's second
    // save.
    for (const auto& entry : disk)
        EXPECT_EQ(entry.state, QuarantineEntryState::committed);
    EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

TEST(QuarantineStore, WaitsForTheLeaseAndGivesUpBusy)
{
    StoreFixture f;
    // Short times are passed in so that giving up does not slow the test down.
    auto store = f.open({}, StoreOperationLock::make(f.manifest.parent_path() / "store-operation.lock", 100ms, 10ms));
    const auto lockFile = f.manifest.parent_path() / "store-operation.lock";
    const int fd = *openLockFile(lockFile);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // another open file description: excluded like another process
    const auto folder = f.tmp.makeDir("home/cache");
    const auto result = store->quarantine(f.item({folder}));
    ASSERT_FALSE(result);
    // A busy lock is reported with its own error type, not as a quarantine error, and nothing has
    // moved.
    EXPECT_TRUE(failureOf<StoreOperationError>(result.error()));
    EXPECT_TRUE(fs::is_directory(folder));
    ::close(fd);

    // A lease handed in re-enters, and the caller keeps the lock afterwards.
    auto lock = StoreOperationLock::besideFile(f.manifest);
    auto shared = f.open({}, lock);
    auto outer = shared->beginOperation();
    ASSERT_TRUE(outer);
    // The lock is already held by outer; passing the lease keeps the call from waiting for its own
    // caller.
    ASSERT_TRUE(shared->quarantine(f.item({folder}), outer->get()));
    // A null lease inside a successful result means the lock is taken, so the inner call did not
    // release it.
    EXPECT_EQ(*lock->tryAcquire(), nullptr);
}

TEST(QuarantineStore, FileQueriesReadWithoutAStore)
{
    StoreFixture f;
    // A missing manifest counts as an empty summary, not as an error.
    EXPECT_EQ(QuarantineStore::summary(f.manifest), QuarantineSummary{});
    auto store = f.open();
    const auto later = store->quarantine(f.item({f.tmp.makeDir("home/a")}));
    ASSERT_TRUE(later);
    const auto earlier = store->quarantine(f.item({f.tmp.makeDir("home/b")}));
    ASSERT_TRUE(earlier);
    EXPECT_EQ(QuarantineStore::summary(f.manifest), (QuarantineSummary{2, 2 * 12345}));
    // Moved in the same second: ordered by the id's text.
    const auto sorted = QuarantineStore::sortedEntries(f.manifest);
    ASSERT_TRUE(sorted);
    ASSERT_EQ(sorted->size(), 2u);
    EXPECT_LT((*sorted)[0].idText(), (*sorted)[1].idText());
}
