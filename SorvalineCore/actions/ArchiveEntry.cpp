/*
 * Converts an archive entry to and from the JSON of its manifest. Writing nests the members, their
 * file identities and their zip stamps; reading takes the same tree apart and refuses the whole
 * entry at the first part that is missing or wrong, with a short reason. Writers and readers come
 * in pairs that share key names, so a key changed in one must be changed in the other.
 */
#include "actions/ArchiveEntry.h"

#include "actions/ManifestJson.h"
#include "model/FileURL.h"
#include "model/JsonDecoding.h"

#include <QJsonArray>

#include <limits>

namespace sorvaline {

namespace {

using namespace Qt::StringLiterals;

std::unexpected<QString> fail(const char* what)
{
    return std::unexpected(QString::fromLatin1(what));
}

QJsonValue inodeValue(std::uint64_t inode)
{
    // JSON values hold whole numbers as signed 64-bit. A larger inode goes in as a double, which
    // is exact only to 53 bits: 2^63 + 1 is written as 2^63.
    if (inode <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(inode);
    return double(inode);
}

QJsonObject fileIDJson(const ArchiveFileID& id)
{
    return QJsonObject{{u"device"_s, qint64(id.device)}, {u"inode"_s, inodeValue(id.inode)}};
}

std::optional<ArchiveFileID> fileIDFromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto device = json::integer(object.value(u"device"_s));
    const auto inode = ManifestJson::integer(object.value(u"inode"_s));
    // A negative inode is refused because the cast below would turn -1 into 18446744073709551615.
    // The device number has no such limit.
    if (!device || !inode || *inode < 0)
        return std::nullopt;
    return ArchiveFileID{*device, std::uint64_t(*inode)};
}

QJsonObject stampJson(const ArchiveZipStamp& stamp)
{
    QJsonObject object{{u"identity"_s, fileIDJson(stamp.identity)}, {u"size"_s, qint64(stamp.size)}};
    // Each half of the time is written only when known, so an unset one reads back as unset and
    // not as zero.
    if (stamp.modifiedSeconds)
        object.insert(u"modifiedSeconds"_s, qint64(*stamp.modifiedSeconds));
    if (stamp.modifiedNanoseconds)
        object.insert(u"modifiedNanoseconds"_s, qint64(*stamp.modifiedNanoseconds));
    return object;
}

// An optional key is absent or valid; present and wrong fails.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read)
{
    if (!object.contains(key))
        return true;
    // True with an empty result means that the key was absent; false means that it was there but
    // unreadable. An explicit null counts as present, so a null "zip" fails the member.
    out = read(object.value(key));
    return out.has_value();
}

std::optional<ArchiveZipStamp> stampFromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto identity = fileIDFromJson(object.value(u"identity"_s));
    const auto size = ManifestJson::integer(object.value(u"size"_s));
    // Identity and size are required, while the time may be missing in part or in full.
    if (!identity || !size)
        return std::nullopt;
    ArchiveZipStamp stamp{*identity, *size, std::nullopt, std::nullopt};
    if (!readOptional(object, u"modifiedSeconds"_s, stamp.modifiedSeconds, json::integer)
        || !readOptional(object, u"modifiedNanoseconds"_s, stamp.modifiedNanoseconds, ManifestJson::integer))
        return std::nullopt;
    return stamp;
}

QJsonObject memberJson(const ArchiveMember& member)
{
    QJsonObject object{
        {u"contentPath"_s, member.contentPath},
        {u"entryCount"_s, qint64(member.entryCount)},
        {u"identity"_s, fileIDJson(member.identity)},
        {u"original"_s, fileURLString(member.original)},
        {u"zipName"_s, member.zipName},
    };
    // Leaving the key out, instead of writing null, is what lets the reader accept a member
    // without it.
    if (member.stagedIdentity)
        object.insert(u"stagedIdentity"_s, fileIDJson(*member.stagedIdentity));
    if (member.zip)
        object.insert(u"zip"_s, stampJson(*member.zip));
    return object;
}

std::expected<ArchiveMember, QString> memberFromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return fail("a member is not an object");
    const QJsonObject object = json.toObject();
    const auto original = ManifestJson::fileURL(object.value(u"original"_s));
    const auto zipName = ManifestJson::string(object.value(u"zipName"_s));
    const auto contentPath = ManifestJson::string(object.value(u"contentPath"_s));
    const auto identity = fileIDFromJson(object.value(u"identity"_s));
    const auto entryCount = ManifestJson::integer(object.value(u"entryCount"_s));
    // The required keys are read first and judged together, so the message does not say which one
    // was at fault.
    if (!original || !zipName || !contentPath || !identity || !entryCount)
        return fail("a member lacks a key or has one of the wrong kind");
    ArchiveMember member{*original, *zipName, *contentPath, *identity, *entryCount, std::nullopt, std::nullopt};
    if (!readOptional(object, u"stagedIdentity"_s, member.stagedIdentity, fileIDFromJson)
        || !readOptional(object, u"zip"_s, member.zip, stampFromJson))
        return fail("a member's optional key has the wrong kind");
    return member;
}

QJsonArray urlArray(const std::vector<std::filesystem::path>& paths)
{
    QJsonArray array;
    for (const auto& path : paths)
        array.append(fileURLString(path));
    return array;
}

// An empty array gives an empty list, while nullopt means a wrong value. One bad URL discards the
// whole list, so a caller never works with a shortened one.
std::optional<std::vector<std::filesystem::path>> urlsFromJson(const QJsonValue& json)
{
    if (!json.isArray())
        return std::nullopt;
    std::vector<std::filesystem::path> paths;
    for (const auto& value : json.toArray()) {
        auto path = ManifestJson::fileURL(value);
        if (!path)
            return std::nullopt;
        paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace

// These words are stored in the manifest. Renaming one would make entries already written with it
// unreadable, since fromJson refuses an unknown state.
QString rawValue(ArchiveEntryState state)
{
    switch (state) {
    case ArchiveEntryState::pending: return QStringLiteral("pending");
    case ArchiveEntryState::deleting: return QStringLiteral("deleting");
    case ArchiveEntryState::committed: return QStringLiteral("committed");
    case ArchiveEntryState::restoring: return QStringLiteral("restoring");
    case ArchiveEntryState::incomplete: return QStringLiteral("incomplete");
    }
    return {};
}

std::optional<ArchiveEntryState> archiveEntryStateFromRaw(const QString& raw)
{
    // Searching through rawValue keeps the words in one place. A new state must also join this
    // list, or it would be written but refused when read back. The comparison is case-sensitive.
    for (auto state : {ArchiveEntryState::pending, ArchiveEntryState::deleting, ArchiveEntryState::committed,
                       ArchiveEntryState::restoring, ArchiveEntryState::incomplete})
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

QString ArchiveEntry::idText() const
{
    return ManifestJson::uuidString(id);
}

std::vector<std::filesystem::path> ArchiveEntry::originals() const
{
    std::vector<std::filesystem::path> out;
    for (const auto& member : members)
        out.push_back(member.original);
    return out;
}

QJsonObject ArchiveEntry::toJson() const
{
    QJsonArray memberArray;
    for (const auto& member : members)
        memberArray.append(memberJson(member));
    QString folder = fileURLString(archiveURL);
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return QJsonObject{
        {u"archiveURL"_s, folder},
        {u"bytesAfter"_s, qint64(bytesAfter)},
        {u"bytesBefore"_s, qint64(bytesBefore)},
        {u"createdAt"_s, ManifestJson::dateString(createdAt)},
        {u"createdDirectories"_s, urlArray(createdDirectories)},
        {u"id"_s, idText()},
        {u"itemID"_s, itemID},
        {u"members"_s, memberArray},
        {u"remainingOriginals"_s, urlArray(remainingOriginals)},
        {u"state"_s, rawValue(state)},
        {u"title"_s, title},
    };
}

// Returns either a complete entry or a reason, never a half-filled entry. The required keys are
// checked before the state's word and the members are looked at.
std::expected<ArchiveEntry, QString> ArchiveEntry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return fail("an entry is not an object");
    const QJsonObject object = json.toObject();
    const auto id = ManifestJson::uuid(object.value(u"id"_s));
    const auto itemID = ManifestJson::string(object.value(u"itemID"_s));
    const auto title = ManifestJson::string(object.value(u"title"_s));
    const auto createdAt = ManifestJson::date(object.value(u"createdAt"_s));
    const auto archiveURL = ManifestJson::fileURL(object.value(u"archiveURL"_s));
    const auto bytesBefore = ManifestJson::integer(object.value(u"bytesBefore"_s));
    const auto bytesAfter = ManifestJson::integer(object.value(u"bytesAfter"_s));
    const QJsonValue members = object.value(u"members"_s);
    const auto stateText = ManifestJson::string(object.value(u"state"_s));
    const auto remaining = urlsFromJson(object.value(u"remainingOriginals"_s));
    if (!id || !itemID || !title || !createdAt || !archiveURL || !bytesBefore || !bytesAfter || !members.isArray()
        || !stateText || !remaining)
        return fail("an entry lacks a key or has one of the wrong kind");
    const auto state = archiveEntryStateFromRaw(*stateText);
    if (!state)
        return fail("unknown entry state");
    std::vector<std::filesystem::path> created;
    // Unlike remainingOriginals this key may be absent, which reads as an empty list; a present
    // value of the wrong kind still fails. toJson writes it each time, even when the list is
    // empty.
    if (object.contains(u"createdDirectories"_s)) {
        auto read = urlsFromJson(object.value(u"createdDirectories"_s));
        if (!read)
            return fail("createdDirectories is not a list of file URLs");
        created = std::move(*read);
    }
    // The values are matched by position, so their order must follow the fields' declaration. The
    // members start empty and are added below in the order of the array.
    ArchiveEntry entry{*id, *itemID, *title, *createdAt, *archiveURL, *bytesBefore, *bytesAfter, {}, *state,
                       *remaining, std::move(created)};
    for (const auto& value : members.toArray()) {
        auto member = memberFromJson(value);
        // One bad member drops the whole entry, so a file missing from the list cannot go
        // unnoticed.
        if (!member)
            return std::unexpected(member.error());
        entry.members.push_back(std::move(*member));
    }
    return entry;
}

} // namespace sorvaline
