/*
 * Checks the archive's records apart from the store: the manifest's JSON form, the rules for
 * reading it, the live file operations beneath it and the sentences of its errors. One sample
 * entry feeds most of the manifest tests, either written to a temporary folder and read back, or
 * turned into JSON and altered in one place before decoding. The rules are strict on
 * purpose-bearing fields and lenient on a few that may be absent, and both sides are pinned here.
 */
#include "actions/ArchiveError.h"
#include "actions/ArchiveFileSystem.h"
#include "actions/ArchiveManifest.h"

#include "TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace sorvaline;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// The two members complement each other: the folder has a zip stamp and no staged identity, the
// file a staged identity and no zip stamp. A round trip thus covers both optional fields, present
// and absent. The byte 0xFF in the second path is not valid UTF-8, so paths must survive as raw
// bytes.
ArchiveEntry sampleEntry()
{
    ArchiveMember folder{"/Users/a/Projects/old app", u"0-old app.zip"_s, u"old app"_s, {5, 100}, 12, std::nullopt,
                         ArchiveZipStamp{{5, 200}, 4096, 1700000000, 123456789}};
    ArchiveMember file{"/Users/a/notes/\xff.txt", u"1-\xff.txt.zip"_s, u"notes/\xff.txt"_s, {5, 101}, 1, FileIdentity{5, 300},
                       std::nullopt};
    return ArchiveEntry{QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s),
                        u"appCaches.old"_s,
                        u"Old app / data"_s,
                        QDateTime(QDate(2025, 3, 7), QTime(9, 30, 5), QTimeZone::utc()),
                        "/Users/a/Library/Application Support/Sorvaline/Archives/0F8FAD5B-D9CB-469F-A165-70867728950E",
                        9000,
                        4096,
                        {folder, file},
                        ArchiveEntryState::committed,
                        {"/Users/a/notes/\xff.txt"},
                        {"/Users/a/Projects"}};
}

// Wraps one entry in the outer object. Version 1 is the one the reader accepts; the tests pass
// others to see them refused.
QByteArray manifestWith(const QJsonObject& entry, qint64 version = 1)
{
    return QJsonDocument(QJsonObject{{u"version"_s, version}, {u"entries"_s, QJsonArray{entry}}}).toJson();
}

TEST(ArchiveManifest, WritesAndReadsBackAnEqualEntry)
{
    test::TempDir dir;
    const fs::path url = dir / "Support" / "archive-manifest.json";
    const ArchiveEntry entry = sampleEntry();
    // The Support folder does not exist yet, so the write has to create it.
    ASSERT_TRUE(ArchiveManifest::write({entry}, url));
    EXPECT_EQ(ArchiveManifest::load(url), std::vector<ArchiveEntry>{entry});

    QFile file(QString::fromStdString(url.native()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The raw text is pinned because a round trip alone would also pass if writer and reader
    // changed together. The folder is stored as a file URL with its space as %20, a closing slash
    // and every slash escaped.
    EXPECT_TRUE(text.contains("\"archiveURL\": \"file:\\/\\/\\/Users\\/a\\/Library\\/Application%20Support\\/Sorvaline\\/Archives\\/0F8FAD5B-D9CB-469F-A165-70867728950E\\/\""))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"createdAt\": \"2025-03-07T09:30:05Z\""));
    EXPECT_TRUE(text.contains("\"state\": \"committed\""));
}

TEST(ArchiveManifest, ReadingRules)
{
    const QJsonObject good = sampleEntry().toJson();
    // The unaltered entry must decode first; otherwise the refusals below could come from the
    // sample and not from the change under test.
    ASSERT_TRUE(ArchiveManifest::decode(manifestWith(good)));

    const auto without = [&](const QString& key) {
        QJsonObject e = good;
        e.remove(key);
        return e;
    };
    const auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject e = good;
        e.insert(key, value);
        return e;
    };
    // toArray and toObject return copies, so the changed member has to be put back into the array
    // and the array into the entry. The member changed is the folder, the one with a zip stamp.
    const auto withMember = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject e = good;
        QJsonArray members = e.value(u"members"_s).toArray();
        QJsonObject first = members[0].toObject();
        change(first);
        members[0] = first;
        e.insert(u"members"_s, members);
        return e;
    };

    // Missing createdDirectories reads as an empty list, whereas missing remainingOriginals is
    // refused below.
    const auto noCreated = ArchiveManifest::decode(manifestWith(without(u"createdDirectories"_s)));
    ASSERT_TRUE(noCreated);
    EXPECT_TRUE(noCreated->entries[0].createdDirectories.empty());

    const auto noZip = ArchiveManifest::decode(manifestWith(withMember([](QJsonObject& m) { m.remove(u"zip"_s); })));
    ASSERT_TRUE(noZip);
    EXPECT_FALSE(noZip->entries[0].members[0].zip);

    // Nanoseconds may be missing on their own: the rest of the stamp is kept and only that field
    // is empty.
    const auto halfStamp = ArchiveManifest::decode(manifestWith(withMember([](QJsonObject& m) {
        QJsonObject zip = m.value(u"zip"_s).toObject();
        zip.remove(u"modifiedNanoseconds"_s);
        m.insert(u"zip"_s, zip);
    })));
    ASSERT_TRUE(halfStamp);
    EXPECT_EQ(halfStamp->entries[0].members[0].zip->modifiedNanoseconds, std::nullopt);

    // Ids are compared as UUID values, so lower-case text names the same entry.
    const auto lower = ArchiveManifest::decode(manifestWith(with(u"id"_s, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s)));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->entries[0].id, sampleEntry().id);
    // An unknown key is ignored and does not make the manifest unreadable.
    EXPECT_TRUE(ArchiveManifest::decode(manifestWith(with(u"unknown"_s, 1))));
    const auto zipStampWith = [&](const QString& key, qint64 value) {
        return withMember([&](QJsonObject& m) {
            QJsonObject zip = m.value(u"zip"_s).toObject();
            zip.insert(key, value);
            m.insert(u"zip"_s, zip);
        });
    };
    // A file dated before 1970 has a negative time; that one field may be signed.
    const auto early = ArchiveManifest::decode(manifestWith(zipStampWith(u"modifiedSeconds"_s, -86400)));
    ASSERT_TRUE(early);
    // -86400 is one day before the epoch, the start of 31 December 1969 UTC.
    EXPECT_EQ(early->entries[0].members[0].zip->modifiedSeconds, -86400);

    const ArchiveError unreadable(ArchiveError::Kind::manifestUnreadable);
    // Each row breaks one rule, and all must give the same error without a path. One bad field
    // refuses the whole manifest; the entry is not skipped or filled with a default.
    const struct {
        const char* name;
        QByteArray bytes;
    } bad[] = {
        {"no remainingOriginals", manifestWith(without(u"remainingOriginals"_s))},
        {"unknown state", manifestWith(with(u"state"_s, u"done"_s))},
        {"version 2", manifestWith(good, 2)},
        {"no version", QJsonDocument(QJsonObject{{u"entries"_s, QJsonArray{}}}).toJson()},
        {"no entries", QJsonDocument(QJsonObject{{u"version"_s, 1}}).toJson()},
        {"fraction in createdAt", manifestWith(with(u"createdAt"_s, u"2025-03-07T09:30:05.5Z"_s))},
        {"bytes as text", manifestWith(with(u"bytesAfter"_s, u"1"_s))},
        {"negative bytesBefore", manifestWith(with(u"bytesBefore"_s, -123))},
        {"negative bytesAfter", manifestWith(with(u"bytesAfter"_s, -1))},
        {"negative entry count", manifestWith(withMember([](QJsonObject& m) { m.insert(u"entryCount"_s, -2); }))},
        {"negative zip size", manifestWith(zipStampWith(u"size"_s, -4096))},
        {"negative version", manifestWith(good, -1)},
        {"member without identity", manifestWith(withMember([](QJsonObject& m) { m.remove(u"identity"_s); }))},
        {"stagedIdentity of the wrong kind", manifestWith(withMember([](QJsonObject& m) { m.insert(u"stagedIdentity"_s, 1); }))},
        {"not json", "{"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(ArchiveManifest::decode(c.bytes).error(), unreadable) << c.name;
}

TEST(ArchiveManifest, OnlyANoSuchFileMeansNoEntries)
{
    test::TempDir dir;
    // The folder exists but the file does not, which is the normal state before anything is
    // archived.
    EXPECT_EQ(ArchiveManifest::load(dir / "archive-manifest.json"), std::vector<ArchiveEntry>{});
    // Here the parent is a regular file, so the system reports "not a directory" instead of "no
    // such file". Taking that for an empty list would hide a manifest that cannot be reached.
    const auto blocker = dir.writeFile("Support", "a file, not a folder");
    EXPECT_EQ(ArchiveManifest::load(blocker / "archive-manifest.json").error(),
              ArchiveError(ArchiveError::Kind::manifestUnreadable));
}

TEST(ArchiveFileSystem, LiveManifestWriteFailureIsManifestWriteFailed)
{
    test::TempDir dir;
    const auto blocker = dir.writeFile("Support", "a file, not a folder");
    // No folder can be made beneath a regular file, so the write fails, and the caller sees the
    // archive's own error kind and not the system's.
    EXPECT_EQ(ArchiveFileSystem::live().writeManifest({sampleEntry()}, blocker / "archive-manifest.json"),
              std::unexpected(ArchiveError(ArchiveError::Kind::manifestWriteFailed)));
    ASSERT_TRUE(ArchiveFileSystem::live().writeManifest({sampleEntry()}, dir / "ok" / "archive-manifest.json"));
    EXPECT_TRUE(ArchiveFileSystem::live().flush(dir / "ok" / "archive-manifest.json"));
    // The folder still holds the manifest just written, so remove has to take a folder with its
    // contents.
    EXPECT_TRUE(ArchiveFileSystem::live().remove(dir / "ok"));
    EXPECT_FALSE(fs::exists(dir / "ok"));
}

TEST(ArchiveErrorText, EveryCaseHasItsSentence)
{
    using K = ArchiveError::Kind;
    // The loop relies on sourceMissing being the first kind and manifestWriteFailed the last, with
    // no gaps between them. A kind added outside that range would not be checked.
    for (int k = int(K::sourceMissing); k <= int(K::manifestWriteFailed); ++k)
        EXPECT_FALSE(ArchiveError(K(k), u"/p"_s).description().isEmpty()) << k;
    // The number comes from the length of the list: three paths give "3 locations", and the empty
    // list below gives "0 locations".
    EXPECT_EQ(ArchiveError(K::originalsRemain, QStringList{u"/a"_s, u"/b"_s, u"/c"_s}).description(),
              u"The archive is saved and holds a full copy. 3 locations are still on disk, in full or in part. You "
              "can keep them. To restore from the archive later, first move them out of these locations."_s);
    EXPECT_EQ(ArchiveError(K::nothingDeleted, QStringList{}).description(),
              u"The archive is saved and holds a full copy. Nothing was deleted, and 0 locations are still on disk. "
              "You can keep them. To restore from the archive later, first move them out of these locations."_s);
    EXPECT_EQ(ArchiveError(K::restoredButNotRecorded, u"/p"_s).description(),
              u"The files were restored, but the archive list could not be saved. Sorvaline corrects the list the "
              "next time it opens."_s);
    // Equality takes in the path as well as the kind, so tests that compare whole errors also
    // check which location failed.
    EXPECT_NE(ArchiveError(K::zipFailed, u"/a"_s), ArchiveError(K::zipFailed, u"/b"_s));
    EXPECT_NE(ArchiveError(K::zipFailed, u"/a"_s), ArchiveError(K::verifyFailed, u"/a"_s));
    // The path is kept in the error value but stays out of the sentence.
    EXPECT_FALSE(ArchiveError(K::zipFailed, u"/secret/path"_s).description().contains(u"/secret"_s));
}

} // namespace
