// Archiving and restoring with the real zip programs: round trips keep every kind of entry, and each
// failure leaves the files and the manifest as the failure promises.
#include "actions/ArchiveStore.h"
#include "files/TreeRemoval.h"

#include "ArchiveFixture.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Stamps access and modification time alike, at a whole second with no nanoseconds.
// AT_SYMLINK_NOFOLLOW stamps a link itself, not the file it points to, which the link case below
// depends on.
void setTime(const fs::path& p, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Asks zipinfo for one name per line and counts them with the tool's own rule, so blank lines are
// not taken for entries. It answers -1 if the program could not be run, a value that matches no
// expected count.
std::int64_t listedCount(const fs::path& zip)
{
    auto listing = ProcessShellRunner::standard().run(QStringLiteral("/usr/bin/zipinfo"), {QStringLiteral("-1"), pathText(zip)});
    return listing ? ArchiveTool::countListedEntries(listing->stdout_) : -1;
}

// One kind of location to archive. A case carries a recipe instead of a path, because the
// temporary home exists only once the test body has built its fixture.
struct RoundTripCase {
    const char* name;
    // Makes the location below home and answers it.
    std::function<fs::path(const TempDir&, const fs::path& home)> make;
    // Folders count as entries too, the archived folder itself included: x, x/data.bin and x/empty
    // make 3.
    std::int64_t entries;
    // Where the content sits inside the zip: a folder goes by its own name, while a single file
    // keeps its parent folder's name in front, as in Downloads/big.iso.
    const char* contentPath;
};

class ArchiveRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The description taken before archiving is the yardstick. The location must be gone once
// archived, and must match that description again once restored.
TEST_P(ArchiveRoundTrip, ArchivesAndRestoresEverythingItHolds)
{
    ArchiveFixture f;
    const auto location = GetParam().make(f.tmp, f.home);
    const auto before = describeTree(location);
    auto store = f.open();
    ASSERT_TRUE(store);

    auto archived = store->archive(f.item({location}));
    ASSERT_TRUE(archived) << archiveErrorOf(archived.error()).description().toStdString();
    EXPECT_EQ(archived->state, ArchiveEntryState::committed);
    EXPECT_FALSE(somethingAt(location));
    ASSERT_EQ(archived->members.size(), 1u);
    const auto& member = archived->members[0];
    EXPECT_EQ(member.contentPath, QString::fromUtf8(GetParam().contentPath));
    EXPECT_EQ(member.entryCount, GetParam().entries);
    const auto zip = archived->archiveURL / member.zipName.toStdString();
    // Counts the names in the zip on disk, so the recorded number is checked against the file and
    // not only against itself.
    EXPECT_EQ(listedCount(zip), GetParam().entries);
    EXPECT_GT(archived->bytesAfter, 0);
    // The manifest must hold exactly the entry that was handed back, since a later restore finds
    // it there by its id.
    EXPECT_EQ(f.onDisk(), std::vector<ArchiveEntry>{*archived});

    auto restored = store->restoreEntry(archived->id);
    ASSERT_TRUE(restored) << archiveErrorOf(restored.error()).description().toStdString();
    EXPECT_EQ(describeTree(location), before);
    // A complete restore uses the archive up: no leftover folder is reported, and both the entry's
    // folder and its record are gone.
    EXPECT_FALSE(restored->leftoverFolder);
    EXPECT_FALSE(somethingAt(archived->archiveURL));
    EXPECT_TRUE(f.onDisk().empty());
    removeTree(location); // Qt's clean-up of the temporary folder cannot remove names that are not UTF-8
}

// The case name becomes the last part of the test name, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ArchiveRoundTrip,
    ::testing::Values(
        RoundTripCase{"file",
                      [](const TempDir& tmp, const fs::path&) {
                          // Mode 0640 differs from what a newly created file usually gets, so a
                          // restore that dropped the mode would show.
                          auto file = tmp.writeFile("home/Downloads/big.iso", "iso bytes");
                          ::chmod(file.c_str(), 0640);
                          // Comes after the write, which would itself refresh the modification
                          // time. A time long past cannot be confused with the moment of the
                          // restore.
                          setTime(file, 1'600'000'000);
                          return file;
                      },
                      1, "Downloads/big.iso"},
        RoundTripCase{"folderWithEmptySubfolder",
                      [](const TempDir& tmp, const fs::path& home) {
                          tmp.writeFile("home/Library/Caches/x/data.bin", "abc");
                          tmp.makeDir("home/Library/Caches/x/empty");
                          ::chmod((home / "Library/Caches/x/empty").c_str(), 0750);
                          // An empty folder has no file whose path could imply it, so it comes
                          // back only if it has an entry of its own. Its mode and time are set
                          // apart from its parent's.
                          setTime(home / "Library/Caches/x/empty", 1'500'000'000);
                          // Stamped last, because creating data.bin and empty inside the folder
                          // refreshes its modification time. The 100 seconds between the two
                          // folders would reveal one time used for both.
                          setTime(home / "Library/Caches/x", 1'500'000'100);
                          return home / "Library/Caches/x";
                      },
                      3, "x"},
        RoundTripCase{"hiddenFile",
                      [](const TempDir& tmp, const fs::path& home) {
                          // A name with a leading dot is left out by ordinary shell wildcards, so
                          // the count of 2, proj and .env, shows that it was taken along.
                          tmp.writeFile("home/proj/.env", "SECRET=1");
                          setTime(home / "proj/.env", 1'400'000'000);
                          return home / "proj";
                      },
                      2, "proj"},
        RoundTripCase{"link",
                      [](const TempDir& tmp, const fs::path& home) {
                          tmp.writeFile("home/cache/real.txt", "real");
                          // One link is relative and stays inside the folder, the next is absolute
                          // and leads out of it. Both must return as links, which is why the count
                          // is 4: the folder, the real file and the two links.
                          fs::create_symlink("real.txt", home / "cache/alias");
                          fs::create_symlink("/etc/hostname", home / "cache/outside");
                          // Stamps the link's own time; real.txt keeps the time it was written.
                          setTime(home / "cache/alias", 1'300'000'000);
                          return home / "cache";
                      },
                      4, "cache"},
        RoundTripCase{"nameNotUTF8",
                      [](const TempDir& tmp, const fs::path& home) {
                          tmp.makeDir("home/bytes");
                          // Neither byte forms valid UTF-8 here: 0xE9 would need continuation
                          // bytes but is followed by a hyphen, and 0xFF does not occur in UTF-8 at
                          // all. The name is built from raw bytes so that no conversion alters it.
                          std::ofstream(home / "bytes" / std::string("caf\xe9-\xff.txt")) << "latin-1";
                          return home / "bytes";
                      },
                      2, "bytes"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Both locations are folders called cache, so their names alone would clash. The position in the
// item goes in front and keeps the two zips apart.
TEST(ArchiveStore, NamesZipsByIndexAndKeepsCreationToTheSecond)
{
    ArchiveFixture f;
    const auto first = f.tmp.writeFile("home/a/cache/1", "1");
    const auto second = f.tmp.writeFile("home/b/cache/2", "2");
    auto store = f.open();
    auto archived = store->archive(f.item({first.parent_path(), second.parent_path()}));
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->members[0].zipName, QStringLiteral("0-cache.zip"));
    EXPECT_EQ(archived->members[1].zipName, QStringLiteral("1-cache.zip"));
    // The expected time has no milliseconds, so a fraction kept from the clock would fail this
    // comparison.
    EXPECT_EQ(archived->createdAt, QDateTime(QDate(2025, 3, 7), QTime(12, 0, 0), Qt::UTC));
    // The two files hold one byte each, so this figure is not the sum of their contents; it is the
    // one the fixture's item brings with it.
    EXPECT_EQ(archived->bytesBefore, 4242);
}

// The first zip has already succeeded when the second fails. Its location must still be whole,
// which holds only if deletion waits until every zip of the item is made.
TEST(ArchiveStore, ZipFailingForTheSecondOfThreeWithdrawsTheEntry)
{
    ArchiveFixture f;
    std::vector<fs::path> locations;
    for (const char* name : {"one", "two", "three"})
        locations.push_back(f.tmp.writeFile(std::string("home/") + name + "/f", name).parent_path());
    // Counted from one: the second creation fails, which is the zip for locations[1], the path the
    // error has to name.
    f.failZipCreation(2);
    std::vector<std::map<std::string, std::string>> before;
    for (const auto& location : locations)
        before.push_back(describeTree(location));
    auto store = f.open();

    auto archived = store->archive(f.item(locations));
    ASSERT_FALSE(archived);
    EXPECT_EQ(archiveErrorOf(archived.error()), ArchiveError(ArchiveError::Kind::zipFailed, pathText(locations[1])));
    EXPECT_TRUE(f.onDisk().empty());
    // Withdrawing takes the finished first zip away along with the entry's folder, while the
    // archive root itself remains.
    EXPECT_TRUE(fs::is_empty(f.root)) << "the entry folder stays behind";
    for (std::size_t i = 0; i < locations.size(); ++i)
        EXPECT_EQ(describeTree(locations[i]), before[i]);
}

// The zip itself is made correctly here. Only a comparison of the source with its earlier state
// can stop the deletion, so the test covers the gap between zipping and deleting.
TEST(ArchiveStore, FileTouchedWhileZippingIsNeverDeleted)
{
    ArchiveFixture f;
    const auto file = f.tmp.writeFile("home/work/notes.txt", "draft");
    // The hook sees each program call before it is carried out. An empty optional lets the call go
    // ahead as usual; an outcome takes its place.
    f.shell->hook = [&](const QString& program, const QStringList& arguments,
                        const ShellRunning& real) -> std::optional<ShellOutcome> {
        if (!isZipCreation(arguments))
            return std::nullopt;
        // Runs the real program first, so the store receives a true success and the change of time
        // falls after the content was read.
        auto made = real.run(program, arguments);
        setTime(file, 1'234'567'890); // the user saves while the zip is made
        return made;
    };
    auto store = f.open();

    auto archived = store->archive(f.item({file.parent_path()}));
    ASSERT_FALSE(archived);
    // The error names the location that was asked for, the folder, and not the file inside it that
    // changed.
    EXPECT_EQ(archiveErrorOf(archived.error()),
              ArchiveError(ArchiveError::Kind::sourceChanged, pathText(file.parent_path())));
    EXPECT_TRUE(somethingAt(file));
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_TRUE(fs::is_empty(f.root));
}

// By the time removal starts the zips are complete. A failure there therefore keeps the entry as
// committed and lists both originals as remaining, in the item's order, instead of withdrawing it.
TEST(ArchiveStore, FirstRemovalFailingDeletesNothingAndKeepsTheArchive)
{
    ArchiveFixture f;
    const auto first = f.tmp.writeFile("home/x/1", "1").parent_path();
    const auto second = f.tmp.writeFile("home/y/2", "2").parent_path();
    // Starts from the live file system and replaces one function, so all other file operations in
    // this test are real.
    ArchiveStore::Seams seams;
    seams.fileSystem = ArchiveFileSystem::live();
    seams.fileSystem->remove = [](const fs::path&) -> std::expected<void, SystemCallError> {
        return std::unexpected(SystemCallError{"unlinkat", EACCES});
    };
    auto store = f.open(seams);

    auto archived = store->archive(f.item({first, second}));
    ASSERT_FALSE(archived);
    EXPECT_EQ(archiveErrorOf(archived.error()),
              ArchiveError(ArchiveError::Kind::nothingDeleted, QStringList{pathText(first), pathText(second)}));
    const auto entries = f.onDisk();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, ArchiveEntryState::committed);
    EXPECT_EQ(entries[0].remainingOriginals, (std::vector<fs::path>{first, second}));
    EXPECT_TRUE(somethingAt(first / "1"));
    EXPECT_TRUE(somethingAt(second / "2"));
}

// The rebuilt folder holds new.o but not the archived out.o, so no single file would collide. The
// location's mere existence is enough for the refusal; nothing is merged into it.
TEST(ArchiveStore, RestoreOverAnExistingTargetExtractsNothing)
{
    ArchiveFixture f;
    const auto folder = f.tmp.writeFile("home/build/out.o", "object").parent_path();
    auto store = f.open();
    auto archived = store->archive(f.item({folder}));
    ASSERT_TRUE(archived);
    f.tmp.writeFile("home/build/new.o", "rebuilt");
    // The hook is set only after archiving, so it watches the restore alone. A first argument of
    // -x marks an extraction, and value(0) yields an empty string when there are no arguments.
    int extractions = 0;
    f.shell->hook = [&](const QString&, const QStringList& arguments, const ShellRunning&) -> std::optional<ShellOutcome> {
        extractions += arguments.value(0) == QStringLiteral("-x");
        return std::nullopt;
    };

    auto restored = store->restoreEntry(archived->id);
    ASSERT_FALSE(restored);
    EXPECT_EQ(archiveErrorOf(restored.error()), ArchiveError(ArchiveError::Kind::restoreTargetExists, pathText(folder)));
    EXPECT_EQ(extractions, 0);
    EXPECT_FALSE(somethingAt(archived->archiveURL / "restore"));
    EXPECT_FALSE(somethingAt(folder / "out.o"));
    EXPECT_TRUE(somethingAt(folder / "new.o"));
    // The refused restore leaves the entry exactly as archived, so it can be tried again once the
    // target is out of the way.
    EXPECT_EQ(f.onDisk(), std::vector<ArchiveEntry>{*archived});
}

// A restore of two locations must come back whole or not at all. When the second move fails, the
// first is moved back, the recreated parent is removed and the entry stays usable.
TEST(ArchiveStore, SecondRenameFailingRollsTheFirstBack)
{
    ArchiveFixture f;
    const auto first = f.tmp.writeFile("home/gone/a/1", "1").parent_path();
    const auto second = f.tmp.writeFile("home/gone/b/2", "2").parent_path();
    auto archived = f.open()->archive(f.item({first, second}));
    ASSERT_TRUE(archived);
    ASSERT_TRUE(removeTree(f.home / "gone")); // the parents are made again, then removed again

    ArchiveStore::Seams seams;
    seams.fileSystem = ArchiveFileSystem::live();
    // Shared with the closure by pointer, because the store works on the functions handed over in
    // the seams while the test still reads the count afterwards.
    auto moves = std::make_shared<int>(0);
    // The live function is taken out before its place is filled; the replacement would otherwise
    // have nothing real to call.
    auto move = seams.fileSystem->base.move;
    seams.fileSystem->base.move = [move, moves](const ItemLocation& source,
                                                const ItemLocation& target) -> std::expected<void, SystemCallError> {
        // Call 1 moves the first location, call 2 is refused for the second, and call 3, the undo,
        // must pass again. Failing every call from the second on would block the undo.
        if (++*moves == 2)
            return std::unexpected(SystemCallError{"renameat2", EACCES});
        return move(source, target);
    };
    auto failing = f.open(seams);

    auto restored = failing->restoreEntry(archived->id);
    ASSERT_FALSE(restored);
    EXPECT_EQ(archiveErrorOf(restored.error()).kind, ArchiveError::Kind::moveFailed);
    EXPECT_EQ(archiveErrorOf(restored.error()).path, pathText(second));
    EXPECT_EQ(*moves, 3) << "two moves and the undo of the first";
    EXPECT_FALSE(somethingAt(f.home / "gone"));
    EXPECT_FALSE(somethingAt(archived->archiveURL / "restore"));
    EXPECT_EQ(f.onDisk(), std::vector<ArchiveEntry>{*archived});

    // A new store without the failing move restores the same entry, which proves that the rollback
    // left the zips intact.
    auto again = f.open()->restoreEntry(archived->id);
    ASSERT_TRUE(again) << archiveErrorOf(again.error()).description().toStdString();
    // Only gone is listed. The folders a and b are the locations themselves and arrive by the
    // move, so they do not count as recreated parents.
    EXPECT_EQ(again->recreatedDirectories, std::vector<fs::path>{f.home / "gone"});
    EXPECT_TRUE(somethingAt(first / "1"));
    EXPECT_TRUE(somethingAt(second / "2"));
}

// The second call is made from inside the first one's zip creation, on the same thread. That gives
// a certain overlap without timing, and it must be refused at once, since waiting would never end.
TEST(ArchiveStore, SecondArchiveWhileOneRunsIsBusy)
{
    ArchiveFixture f;
    const auto first = f.tmp.writeFile("home/p/1", "1").parent_path();
    const auto second = f.tmp.writeFile("home/q/2", "2").parent_path();
    // Declared before the hook, which captures it by reference, and filled in afterwards. The hook
    // needs it only once archiving runs.
    std::shared_ptr<ArchiveStore> store;
    std::optional<std::expected<ArchiveEntry, ArchiveStore::OperationError>> nested;
    f.shell->hook = [&](const QString&, const QStringList& arguments, const ShellRunning&) -> std::optional<ShellOutcome> {
        if (isZipCreation(arguments) && !nested) {
            nested = store->archive(f.item({second}, QStringLiteral("other")));
            EXPECT_EQ(store->entries().size(), 1u) << "the pending entry, from memory";
        }
        return std::nullopt;
    };
    store = f.open();

    auto archived = store->archive(f.item({first}));
    ASSERT_TRUE(archived);
    // The outer optional tells whether the hook ran at all, the inner result what the second call
    // answered. Without this check a hook that was not reached would go unnoticed.
    ASSERT_TRUE(nested);
    ASSERT_FALSE(*nested);
    EXPECT_EQ(archiveErrorOf(nested->error()), ArchiveError(ArchiveError::Kind::busy));
    EXPECT_TRUE(somethingAt(second / "2"));
}

// The text is well-formed JSON, so the refusal rests on what it says and not on a parse error. The
// store is opened directly here because the test needs the error itself.
TEST(ArchiveStore, UnreadableManifestRefusesToOpen)
{
    ArchiveFixture f;
    f.tmp.writeFile("home/Library/Application Support/Sorvaline/archive-manifest.json", R"({"version": 2, "entries": []})");
    auto store = ArchiveStore::open(f.root, f.manifest, f.home, f.shell, realArchivePrograms(), [] { return QDateTime::currentDateTimeUtc(); });
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), ArchiveError(ArchiveError::Kind::manifestUnreadable));
}

} // namespace

// A location on another file system than the archive folder could only come back by a copy, which the
// restore never makes: it is refused while every file is in place, and nothing is recorded.
TEST(ArchiveStore, LocationOnAnotherFileSystemIsRefusedBeforeAnythingIsDeleted)
{
    struct Case {
        const char* name;
        // Answers the item's locations (files made below `disk`, the second file system, and `home`) and
        // the one the refusal names.
        std::function<std::pair<std::vector<fs::path>, fs::path>(const fs::path& disk, const fs::path& home)> make;
    };
    // Creates the missing parents first, as a freshly mounted disk is empty. The temporary stream
    // closes at the end of its statement, so the text is written before the path is returned.
    const auto write = [](const fs::path& file, const char* text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file;
    };
    // In the last case the first location could be archived and the second could not. The error
    // must name the second, and the first must stay untouched as well.
    const std::vector<Case> cases{
        {"a folder", [&](const fs::path& disk, const fs::path&) -> std::pair<std::vector<fs::path>, fs::path> {
             write(disk / "project/build/out.o", "object");
             return {{disk / "project/build"}, disk / "project/build"};
         }},
        {"a file", [&](const fs::path& disk, const fs::path&) -> std::pair<std::vector<fs::path>, fs::path> {
             const auto file = write(disk / "Downloads/setup.iso", "image");
             return {{file}, file};
         }},
        {"the second of two locations", [&](const fs::path& disk, const fs::path& home) -> std::pair<std::vector<fs::path>, fs::path> {
             write(home / "build/a.o", "here");
             write(disk / "build/b.o", "there");
             return {{home / "build", disk / "build"}, disk / "build"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFixture f;
        const auto disk = f.tmp.makeDir("disk");
        // The mount is made in a child process, where a failed gtest assertion would not reach
        // this one. The body therefore returns its finding as text, and an empty string means that
        // all checks passed.
        const auto verdict = runInChild(
            [&]() -> std::string {
                // A tmpfs is a file system of its own even though it is mounted below the same
                // temporary folder. It has to be mounted before the files are made, or it would
                // hide them.
                if (::mount("none", disk.c_str(), "tmpfs", 0, nullptr) != 0)
                    return std::string("tmpfs mount failed: ") + std::strerror(errno);
                const auto [urls, named] = c.make(disk, f.home);
                std::map<fs::path, std::map<std::string, std::string>> before;
                for (const auto& url : urls)
                    before[url] = describeTree(url);
                auto store = f.open();
                if (!store)
                    return "the store did not open";
                const auto archived = store->archive(f.item(urls));
                // An accepted archive is already a failure. The restore is tried only so that the
                // message tells what would have become of the files.
                if (archived) {
                    const auto restored = store->restoreEntry(archived->id);
                    return std::string("archived; its restore then ")
                        + (restored ? "worked" : "said: " + archiveErrorOf(restored.error()).description().toStdString());
                }
                if (archiveErrorOf(archived.error()) != ArchiveError(ArchiveError::Kind::sourceOnAnotherDisk, pathText(named)))
                    return "refused with: " + archiveErrorOf(archived.error()).description().toStdString();
                for (const auto& url : urls)
                    if (describeTree(url) != before[url])
                        return "changed: " + url.native();
                // Checks the store's memory and the manifest on disk. A manifest that cannot be
                // loaded counts as holding no record, since a refusal need not have written one.
                const auto recorded = ArchiveManifest::load(f.manifest);
                if (!store->entries().empty() || (recorded && !recorded->empty()))
                    return "an entry was recorded";
                if (fs::exists(f.root) && !fs::is_empty(f.root))
                    return "the archive folder holds something";
                return {};
            },
            true);
        // Skipping returns from the whole test, so the remaining cases are not tried either.
        if (verdict.skipped)
            GTEST_SKIP() << verdict.failure;
        EXPECT_EQ(verdict.failure, "");
    }
}
