/*
 * Checks the JSON manifest that lists quarantined items, from bytes to entries and back. Decoding
 * is strict: a file with one bad entry is refused as a whole, and load reports failures as
 * manifestUnreadable, with a missing file as the one case that gives an empty list. Writing is
 * checked both by loading the file again and by looking at its text. Reconcile then compares
 * pending entries with the files on disk and commits them, marks them incomplete or drops them.
 */
#include "actions/ManifestFile.h"
#include "actions/QuarantineManifest.h"

#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// EXPECT is used because ASSERT only works in functions that return void. If the file cannot be
// opened, the caller goes on with empty bytes.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/actions/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QuarantineEntry entry(const QString& idText, QuarantineEntryState state, std::vector<QuarantineMove> moves = {})
{
    QuarantineEntry e;
    e.id = QUuid::fromString(idText);
    e.itemID = QStringLiteral("logs.thing");
    e.title = QStringLiteral("Thing / with slash");
    // These seconds are 2025-03-07T09:30:00Z, the text that the write test looks for in the file.
    e.movedAt = QDateTime::fromSecsSinceEpoch(1741339800, Qt::UTC);
    e.bytes = 4096;
    e.moves = std::move(moves);
    e.state = state;
    return e;
}

bool isUnreadable(const std::expected<QuarantineManifest, QuarantineError>& result)
{
    return !result && result.error().kind == QuarantineError::Kind::manifestUnreadable;
}

// The entry text goes between the brackets as it is, so a caller can pass several entries joined
// by commas.
QByteArray withEntry(const QByteArray& entryJson, int version = 1)
{
    return "{\"version\": " + QByteArray::number(version) + ", \"entries\": [" + entryJson + "]}";
}

// Other tests make variants by replacing pieces of this text, so its spacing and key spelling
// matter. A replace that finds nothing changes nothing, and the variant would silently stay valid.
const QByteArray validEntry =
    R"({"bytes": 5, "id": "11111111-1111-4111-8111-111111111111", "itemID": "a", "movedAt": "2025-01-01T00:00:00Z",
        "moves": [{"original": "file:///tmp/a", "stored": "file:///tmp/q/0-a"}], "state": "committed", "title": "t"})";

} // namespace

TEST(QuarantineManifest, ReadsAHandWrittenFileAsAnotherBuildWritesIt)
{
    const auto manifest = QuarantineManifest::decode(fixture("quarantine-manifest.json"));
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->entries.size(), 2u);
    const auto& first = manifest->entries[0];
    EXPECT_EQ(first.id, QUuid::fromString(QStringLiteral("6E0C7F39-6A1B-4D52-9E33-2F7E0B7A1C55")));
    // This is 2^53 + 1. The nearest doubles are one below and one above it, so a parser that goes
    // through double would lose the last digit.
    EXPECT_EQ(first.bytes, 9007199254740993LL); // exact beyond double precision
    EXPECT_EQ(first.movedAt, QDateTime::fromString(QStringLiteral("2025-03-07T09:30:00Z"), Qt::ISODate));
    EXPECT_EQ(first.state, QuarantineEntryState::committed);
    ASSERT_EQ(first.moves.size(), 2u);
    EXPECT_EQ(first.moves[0].original, fs::path("/Users/me/Library/Caches/com.example.App"));
    EXPECT_EQ(first.moves[0].volumeRoot, fs::path("/"));
    EXPECT_EQ(first.moves[0].volumeUUID, QStringLiteral("5A1B2C3D-0000-4000-8000-123456789ABC"));
    EXPECT_EQ(first.moves[1].original, fs::path("/Users/me/Library/Caches/My App \xC3\xA9"));
    // The volume fields are optional, and a move without them is still read.
    EXPECT_FALSE(first.moves[1].volumeRoot);
    EXPECT_FALSE(first.moves[1].volumeUUID);
    const auto& second = manifest->entries[1];
    EXPECT_EQ(second.state, QuarantineEntryState::pending);
    EXPECT_EQ(second.movedAt, QDateTime::fromString(QStringLiteral("2025-03-07T23:02:03Z"), Qt::ISODate));
    // QUuid's own text form is lower case in braces, whereas the manifest and the folder names use
    // upper case without them.
    EXPECT_EQ(second.idText(), QStringLiteral("B1C2D3E4-F5A6-4B7C-8D9E-0F1A2B3C4D5E"));
}

TEST(QuarantineManifest, KeepsEveryOccurrenceOfADuplicatedId)
{
    const auto manifest = QuarantineManifest::decode(fixture("quarantine-manifest-duplicate-ids.json"));
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->entries.size(), 2u);
    // Entries with the same id are neither merged nor refused, and they stay in file order. Code
    // that looks up by id must expect more than one hit.
    EXPECT_EQ(manifest->entries[0].id, manifest->entries[1].id);
    EXPECT_EQ(manifest->entries[0].title, QStringLiteral("first"));
    EXPECT_EQ(manifest->entries[1].state, QuarantineEntryState::incomplete);
}

TEST(QuarantineManifest, RefusesAnythingButAWellFormedVersionOne)
{
    // The unchanged entry has to pass first; only then does a refusal below come from the one
    // change made to it.
    EXPECT_TRUE(QuarantineManifest::decode(withEntry(validEntry)));
    // Most cases alter a single thing. The case of moves that are not a list needs two
    // replacements, to open and close an object around the list, so that the text remains valid
    // JSON and is refused for its type. The missing title is made by misspelling its key.
    const std::vector<std::pair<const char*, QByteArray>> broken = {
        {"version 2", withEntry(validEntry, 2)},
        {"version 0", withEntry(validEntry, 0)},
        {"no version", R"({"entries": []})"},
        {"no entries", R"({"version": 1})"},
        {"not JSON", "{\"version\": 1, \"entries\": ["},
        {"an array", "[]"},
        {"unknown state", withEntry(QByteArray(validEntry).replace("committed", "restored"))},
        {"fraction in the date", withEntry(QByteArray(validEntry).replace("00:00:00Z", "00:00:00.5Z"))},
        {"no zone in the date", withEntry(QByteArray(validEntry).replace("00:00:00Z", "00:00:00"))},
        {"bad UUID", withEntry(QByteArray(validEntry).replace("11111111-1111", "11111111_1111"))},
        {"braced UUID", withEntry(QByteArray(validEntry).replace("\"11111111-1111-4111-8111-111111111111\"",
                                                                 "\"{11111111-1111-4111-8111-111111111111}\""))},
        {"not a file URL", withEntry(QByteArray(validEntry).replace("file:///tmp/a", "https://example.com/a"))},
        {"bytes as text", withEntry(QByteArray(validEntry).replace("\"bytes\": 5", "\"bytes\": \"5\""))},
        {"fractional bytes", withEntry(QByteArray(validEntry).replace("\"bytes\": 5", "\"bytes\": 5.5"))},
        {"missing title", withEntry(QByteArray(validEntry).replace("\"title\": \"t\"", "\"titel\": \"t\""))},
        {"moves not a list", withEntry(QByteArray(validEntry).replace("\"moves\": [", "\"moves\": {\"x\": [").replace("}], \"state", "}]}, \"state"))},
        {"null title", withEntry(QByteArray(validEntry).replace("\"title\": \"t\"", "\"title\": null"))},
        {"null original", withEntry(QByteArray(validEntry).replace("\"file:///tmp/a\"", "null"))},
    };
    for (const auto& [name, bytes] : broken)
        EXPECT_TRUE(isUnreadable(QuarantineManifest::decode(bytes))) << name;
}

TEST(QuarantineManifest, ReadsANullOptionalValueAsAbsent)
{
    // An explicit null means the same as a missing key for the two optional fields, while a null
    // title or original is refused in the test above.
    const auto manifest = QuarantineManifest::decode(withEntry(QByteArray(validEntry).replace(
        "\"stored\": \"file:///tmp/q/0-a\"", "\"stored\": \"file:///tmp/q/0-a\", \"volumeUUID\": null, \"volumeRoot\": null")));
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->entries.size(), 1u);
    ASSERT_EQ(manifest->entries[0].moves.size(), 1u);
    EXPECT_FALSE(manifest->entries[0].moves[0].volumeUUID);
    EXPECT_FALSE(manifest->entries[0].moves[0].volumeRoot);
    // A value of the wrong kind is still refused.
    EXPECT_TRUE(isUnreadable(QuarantineManifest::decode(withEntry(QByteArray(validEntry).replace(
        "\"stored\": \"file:///tmp/q/0-a\"", "\"stored\": \"file:///tmp/q/0-a\", \"volumeUUID\": 7")))));
}

TEST(QuarantineManifest, ANegativeSizeCountsAsNoneAndTheRestStaysReadable)
{
    const QByteArray second = QByteArray(validEntry).replace("11111111-1111", "22222222-2222").replace("\"bytes\": 5", "\"bytes\": 40");
    // The value is one above the smallest 64-bit integer, so it can be read as an integer and is
    // refused neither for its size nor for its type.
    const auto manifest = QuarantineManifest::decode(
        withEntry(QByteArray(validEntry).replace("\"bytes\": 5", "\"bytes\": -9223372036854775807") + ", " + second));
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->entries.size(), 2u);
    // A negative size becomes 0 instead of making the file unreadable, unlike a fraction or a
    // text, so one odd number does not hide the other entries.
    EXPECT_EQ(manifest->entries[0].bytes, 0);
    EXPECT_EQ(manifest->entries[1].bytes, 40);
}

TEST(QuarantineManifest, WritesSortedEscapedJsonThatReadsBackTheSame)
{
    test::TempDir tmp;
    // Neither of the two folders exists yet, so write has to create them.
    const auto url = tmp / "new" / "folder" / "quarantine-manifest.json";
    // One move has both volume fields and the other has none, which lets the checks on the text
    // below count how often an optional key is written.
    const QuarantineMove withVolume{"/Users/me/a b", "/Users/me/.Sorvaline-Quarantine/2025-03-07/X/0-a b",
                                    QStringLiteral("VOL-UUID"), fs::path("/")};
    const QuarantineMove withoutVolume{"/Users/me/c", "/Users/me/q/1-c", std::nullopt, std::nullopt};
    const std::vector<QuarantineEntry> entries = {
        entry(QStringLiteral("6E0C7F39-6A1B-4D52-9E33-2F7E0B7A1C55"), QuarantineEntryState::committed,
              {withVolume, withoutVolume}),
        entry(QStringLiteral("11111111-1111-4111-8111-111111111111"), QuarantineEntryState::pending),
    };
    ASSERT_TRUE(QuarantineManifest::write(entries, url));

    const auto loaded = QuarantineManifest::load(url);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, entries);

    QFile file(QString::fromStdString(url.native()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // All escaped slashes are removed first; a slash that is left over was written without its
    // backslash.
    EXPECT_FALSE(QByteArray(text).replace("\\/", "").contains('/')); // every slash is escaped
    EXPECT_TRUE(text.contains("file:\\/\\/\\/Users\\/me\\/a%20b"));
    EXPECT_TRUE(text.contains("\"movedAt\": \"2025-03-07T09:30:00Z\""));
    EXPECT_TRUE(text.contains("\"6E0C7F39-6A1B-4D52-9E33-2F7E0B7A1C55\""));
    // An absent optional is left out of the file, not written as null.
    EXPECT_FALSE(text.contains("null"));
    // Of the two moves only one has a volume, so the key appears once.
    EXPECT_EQ(text.count("volumeUUID"), 1);
    // Keys are sorted, which puts the version after the whole list of entries.
    EXPECT_LT(text.indexOf("\"entries\""), text.indexOf("\"version\""));
    // This is the order of first appearance in the text. The keys of a move come between "moves"
    // and "state" because they are nested there. The first move written has both volume fields, so
    // all the keys are found in the first entry. The quotes keep "id" from matching inside another
    // key.
    const QList<QByteArray> keyOrder = {"\"bytes\"", "\"id\"", "\"itemID\"", "\"movedAt\"", "\"moves\"",
                                        "\"original\"", "\"stored\"", "\"volumeRoot\"", "\"volumeUUID\"",
                                        "\"state\"", "\"title\""};
    for (qsizetype i = 1; i < keyOrder.size(); ++i)
        EXPECT_LT(text.indexOf(keyOrder[i - 1]), text.indexOf(keyOrder[i])) << keyOrder[i].constData();
    EXPECT_TRUE(text.contains('\n'));

    // Nothing but the manifest is left in its folder: the temporary copy was renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(url.parent_path()), fs::directory_iterator{}), 1);
}

TEST(QuarantineManifest, AnEmptyListIsVersionOneWithNoEntries)
{
    test::TempDir tmp;
    const auto url = tmp / "m.json";
    ASSERT_TRUE(QuarantineManifest::write({}, url));
    const auto bytes = readManifestFile(url);
    // The result has two layers: the outer one tells whether reading failed, the inner one whether
    // there are bytes. Both are tested before the double dereference.
    ASSERT_TRUE(bytes && *bytes);
    const auto manifest = QuarantineManifest::decode(**bytes);
    ASSERT_TRUE(manifest);
    // The caller passes only entries, so the version number is added by write itself.
    EXPECT_EQ(manifest->version, 1);
    EXPECT_TRUE(manifest->entries.empty());
}

TEST(QuarantineManifest, OnlyAMissingFileReadsAsNoEntries)
{
    test::TempDir tmp;
    EXPECT_EQ(QuarantineManifest::load(tmp / "absent.json"), std::vector<QuarantineEntry>{});

    // Every other failure is unreadable, so that a commit can never start from an empty list by mistake.
    const auto file = tmp.writeFile("file");
    tmp.makeDir("folder.json");
    // Opening a dangling link fails with ENOENT, just as a missing file does, so that code alone
    // must not be taken to mean that there is no manifest.
    fs::create_symlink(tmp / "gone", tmp / "dangling.json");
    // The three paths fail in different ways: a parent that is a plain file, a folder in place of
    // the file, and a link to nothing.
    for (const auto& path : {file / "m.json", tmp / "folder.json", tmp / "dangling.json"}) {
        const auto loaded = QuarantineManifest::load(path);
        ASSERT_FALSE(loaded) << path;
        EXPECT_EQ(loaded.error().kind, QuarantineError::Kind::manifestUnreadable) << path;
    }
    // The failure is already an error at the lower level and is not passed up as an absent file.
    EXPECT_FALSE(readManifestFile(file / "m.json"));
}

TEST(QuarantineManifest, APipeADeviceOrAnOversizedFileIsUnreadableWithoutBlockingOrThrowing)
{
    test::TempDir tmp;
    const auto fifo = tmp / "fifo.json";
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = tmp.writeFile("big.json", "{}");
    // Growing the file this way sets its size without writing the content, and one byte over the
    // limit is enough to be refused.
    fs::resize_file(big, maxManifestBytes + 1);
    const auto atLimit = tmp.writeFile("limit.json", "{}");
    fs::resize_file(atLimit, maxManifestBytes);

    const auto bigRead = readManifestFile(big);
    ASSERT_FALSE(bigRead);
    EXPECT_EQ(bigRead.error().error, EFBIG);
    // These are refused because they are not regular files. Reading the device until its end would
    // never finish.
    for (const auto& path : {fifo, fs::path("/dev/zero")}) {
        const auto read = readManifestFile(path);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().error, EINVAL) << path;
    }
    // Load turns the different error codes into one kind, so its callers need not tell them apart.
    for (const auto& path : {fifo, fs::path("/dev/zero"), big}) {
        const auto loaded = QuarantineManifest::load(path);
        ASSERT_FALSE(loaded) << path;
        EXPECT_EQ(loaded.error().kind, QuarantineError::Kind::manifestUnreadable) << path;
    }
    const auto limitRead = readManifestFile(atLimit);
    ASSERT_TRUE(limitRead && *limitRead);
    // The limit is inclusive: a file of exactly that size is read in full. This level checks only
    // the size and type of the file, since the padded content is not valid JSON.
    EXPECT_EQ(std::size_t((*limitRead)->size()), maxManifestBytes);
}

TEST(QuarantineManifest, ReconcileSettlesPendingEntriesFromTheDisk)
{
    test::TempDir tmp;
    // Both helpers return a path under the scratch folder, but only this one creates the file.
    // Each move below thus states what is on disk at its original and at its stored place.
    const auto present = [&](const char* name) { return tmp.writeFile(name); };
    const auto missing = [&](const char* name) { return tmp / name; };
    const auto mv = [](const fs::path& original, const fs::path& stored) {
        return QuarantineMove{original, stored, std::nullopt, std::nullopt};
    };
    auto pending = [&](const char* id, std::vector<QuarantineMove> moves) {
        return entry(QString::fromLatin1(id), QuarantineEntryState::pending, std::move(moves));
    };

    // Everything is at its stored place and nothing at the original, so the move did finish and
    // the entry becomes committed.
    const auto allStored = pending("00000000-0000-4000-8000-000000000001",
                                   {mv(missing("o1"), present("s1")), mv(missing("o2"), present("s2"))});
    // Everything is at its original place and nothing is stored, so there is nothing to track and
    // the entry is dropped.
    const auto allBack = pending("00000000-0000-4000-8000-000000000002",
                                 {mv(present("o3"), missing("s3")), mv(present("o4"), missing("s4"))});
    // Nothing is stored here either, but one original is gone as well. The entry is kept as
    // incomplete, so the loss stays on record.
    const auto firstOriginalGone = pending("00000000-0000-4000-8000-000000000003",
                                           {mv(missing("o5"), missing("s5")), mv(present("o6"), missing("s6"))});
    // The first file was moved and the second was not, which fits neither of the clear outcomes.
    const auto split = pending("00000000-0000-4000-8000-000000000004",
                               {mv(missing("o7"), present("s7")), mv(present("o8"), missing("s8"))});
    // An entry without moves has no files to account for and is dropped like one that is fully
    // back.
    const auto noMoves = pending("00000000-0000-4000-8000-000000000005", {});
    // Both places are empty, yet the entry must come out unchanged, because only pending entries
    // are compared with the disk.
    const auto committedGone = entry(QStringLiteral("00000000-0000-4000-8000-000000000006"),
                                     QuarantineEntryState::committed, {mv(missing("o9"), missing("s9"))});
    // A dangling link counts as present: lstat sees it.
    fs::create_symlink(tmp / "nowhere", tmp / "s10");
    const auto danglingStored = pending("00000000-0000-4000-8000-000000000007", {mv(missing("o10"), tmp / "s10")});
    // A stored path that cannot be examined (ELOOP here) might still hold files: the entry must stay.
    const auto unexaminable = pending("00000000-0000-4000-8000-000000000008",
                                      {mv(present("o11"), tmp / "loop" / "s11")});
    // The link points to itself, so looking up a path through it fails with ELOOP. It only has to
    // exist before reconcile runs, not when the path is built.
    fs::create_symlink("loop", tmp / "loop");

    const auto result = QuarantineManifest::reconcile(
        {allStored, allBack, firstOriginalGone, split, noMoves, committedGone, danglingStored, unexaminable});
    auto with = [](QuarantineEntry e, QuarantineEntryState s) {
        e.state = s;
        return e;
    };
    // Eight entries go in and six come out in the same order; the one that is fully back and the
    // one without moves are gone.
    const std::vector<QuarantineEntry> expected = {
        with(allStored, QuarantineEntryState::committed),
        with(firstOriginalGone, QuarantineEntryState::incomplete),
        with(split, QuarantineEntryState::incomplete),
        committedGone,
        with(danglingStored, QuarantineEntryState::committed),
        with(unexaminable, QuarantineEntryState::incomplete),
    };
    EXPECT_EQ(result, expected);

    // Reconciling entries that are already settled changes nothing, so it can be run again on its
    // own result. The split entry still has files in both places but is not judged anew.
    const std::vector<QuarantineEntry> settled = {committedGone, with(split, QuarantineEntryState::incomplete)};
    EXPECT_EQ(QuarantineManifest::reconcile(settled), settled);
}
