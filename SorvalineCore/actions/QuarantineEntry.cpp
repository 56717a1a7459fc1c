/*
 * Converts quarantine entries and their moves to and from the JSON objects of the manifest.
 * Writing has no failure result; reading answers either a complete value or a short text saying
 * what was wrong, and one bad move refuses the entry that holds it. An entry hands each element of
 * its array to the move's own reader, in array order. The state travels as a word, and reading
 * looks that word up through the function that writes it.
 */
#include "actions/QuarantineEntry.h"

#include "actions/ManifestJson.h"
#include "model/FileURL.h"
#include "model/JsonDecoding.h"

#include <QJsonArray>

#include <algorithm>

namespace sorvaline {

QString rawValue(QuarantineEntryState state)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a state is added. The empty text after the switch is reached only by a value outside
    // the enum.
    switch (state) {
    case QuarantineEntryState::pending: return QStringLiteral("pending");
    case QuarantineEntryState::committed: return QStringLiteral("committed");
    case QuarantineEntryState::incomplete: return QStringLiteral("incomplete");
    case QuarantineEntryState::purging: return QStringLiteral("purging");
    }
    return {};
}

std::optional<QuarantineEntryState> quarantineEntryStateFromRaw(const QString& raw)
{
    // Comparing against rawValue keeps the spelling in one place, and the match is exact:
    // "Pending" is no state. A new state must join this list as well, or it would be written but
    // refused when read back.
    for (auto state : {QuarantineEntryState::pending, QuarantineEntryState::committed,
                       QuarantineEntryState::incomplete, QuarantineEntryState::purging}) {
        if (rawValue(state) == raw)
            return state;
    }
    return std::nullopt;
}

QJsonObject QuarantineMove::toJson() const
{
    QJsonObject object{
        {QStringLiteral("original"), fileURLString(original)},
        {QStringLiteral("stored"), fileURLString(stored)},
    };
    // An unset optional leaves its key out instead of writing null; the reader takes both as
    // unset.
    if (volumeRoot)
        object.insert(QStringLiteral("volumeRoot"), fileURLString(*volumeRoot));
    if (volumeUUID)
        object.insert(QStringLiteral("volumeUUID"), *volumeUUID);
    return object;
}

std::expected<QuarantineMove, QString> QuarantineMove::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("a move is not an object"));
    const QJsonObject object = json.toObject();
    QuarantineMove move;
    const auto original = ManifestJson::fileURL(object.value(QStringLiteral("original")));
    const auto stored = ManifestJson::fileURL(object.value(QStringLiteral("stored")));
    // Both ends are required, because a move with only one of them could be neither found nor put
    // back.
    if (!original || !stored)
        return std::unexpected(QStringLiteral("a move lacks its original or stored URL"));
    move.original = *original;
    move.stored = *stored;
    // A null optional value reads as absent, as the stored format's own decoder reads it.
    const QJsonValue volumeRoot = object.value(QStringLiteral("volumeRoot"));
    const QJsonValue volumeUUID = object.value(QStringLiteral("volumeUUID"));
    // Only an absent or null value is skipped. One that is present but unreadable refuses the
    // move, so a damaged volume record does not pass for a move that never had one.
    if (!volumeRoot.isUndefined() && !volumeRoot.isNull()) {
        const auto root = ManifestJson::fileURL(volumeRoot);
        if (!root)
            return std::unexpected(QStringLiteral("a move's volumeRoot is not a file URL"));
        move.volumeRoot = *root;
    }
    if (!volumeUUID.isUndefined() && !volumeUUID.isNull()) {
        const auto uuid = ManifestJson::string(volumeUUID);
        if (!uuid)
            return std::unexpected(QStringLiteral("a move's volumeUUID is not text"));
        move.volumeUUID = *uuid;
    }
    return move;
}

// QuarantineLayout::storedEntryFolder compares folder names with the output of the same formatter,
// so a change of format there would leave existing entry folders unrecognised.
QString QuarantineEntry::idText() const
{
    return ManifestJson::uuidString(id);
}

QJsonObject QuarantineEntry::toJson() const
{
    QJsonArray moveArray;
    for (const auto& move : moves)
        moveArray.append(move.toJson());
    // The cast to qint64 matters where std::int64_t is long: QJsonValue has no constructor for
    // long, and the call would be ambiguous.
    return QJsonObject{
        {QStringLiteral("bytes"), qint64(bytes)},
        {QStringLiteral("id"), idText()},
        {QStringLiteral("itemID"), itemID},
        {QStringLiteral("movedAt"), ManifestJson::dateString(movedAt)},
        {QStringLiteral("moves"), moveArray},
        {QStringLiteral("state"), rawValue(state)},
        {QStringLiteral("title"), title},
    };
}

std::expected<QuarantineEntry, QString> QuarantineEntry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("an entry is not an object"));
    const QJsonObject object = json.toObject();
    QuarantineEntry entry;
    // Signed: a negative size is cleared below rather than refused.
    const auto bytes = json::integer(object.value(QStringLiteral("bytes")));
    const auto id = ManifestJson::uuid(object.value(QStringLiteral("id")));
    const auto itemID = ManifestJson::string(object.value(QStringLiteral("itemID")));
    const auto movedAt = ManifestJson::date(object.value(QStringLiteral("movedAt")));
    const auto stateText = ManifestJson::string(object.value(QStringLiteral("state")));
    const auto title = ManifestJson::string(object.value(QStringLiteral("title")));
    const QJsonValue moves = object.value(QStringLiteral("moves"));
    // The values are read first and tested together, so the error does not tell which key failed.
    // An empty array of moves passes, and unknown keys are ignored.
    if (!bytes || !id || !itemID || !movedAt || !stateText || !title || !moves.isArray())
        return std::unexpected(QStringLiteral("an entry lacks a key or has one of the wrong kind"));
    // An unknown word is refused; otherwise the entry would keep its default state, pending, and
    // claim something the manifest never said.
    const auto state = quarantineEntryStateFromRaw(*stateText);
    if (!state)
        return std::unexpected(QStringLiteral("unknown entry state"));
    // A negative size would lower every total it is added to; the entry stays usable with none.
    entry.bytes = std::max<std::int64_t>(*bytes, 0);
    entry.id = *id;
    entry.itemID = *itemID;
    entry.movedAt = *movedAt;
    entry.state = *state;
    entry.title = *title;
    for (const auto& value : moves.toArray()) {
        // Not const, so that the move's paths can be moved into the vector. The first bad element
        // ends the reading, and the half-filled entry is dropped with it.
        auto move = QuarantineMove::fromJson(value);
        if (!move)
            return std::unexpected(move.error());
        entry.moves.push_back(std::move(*move));
    }
    return entry;
}

} // namespace sorvaline
