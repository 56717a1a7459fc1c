/*
 * Turns scan items and their explanations into JSON and back, and tells local snapshot commands
 * from other actions. Writing leaves unset optional values out. Reading goes key by key and stops
 * at the first problem, which comes back as an error string, so a caller gets a whole item or
 * none. The URLs must be read before the recorded entries, because the number of entries is
 * checked against them.
 */
#include "model/ScanItem.h"

#include "model/JsonDecoding.h"

#include "model/FileURL.h"

#include <QJsonArray>

namespace sorvaline {

namespace {

using json::missingKey;
using json::wrongType;

// A null counts as present, so a null title gives the type error and not the missing-key one. An
// empty string is accepted.
std::expected<QString, QString> requiredString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return std::unexpected(missingKey(key));
    if (!v.isString())
        return std::unexpected(wrongType(key, "a string"));
    return v.toString();
}

// Absent and null both read as no value; anything but a string is a type error.
std::expected<std::optional<QString>, QString> optionalString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::optional<QString>{};
    if (!v.isString())
        return std::unexpected(wrongType(key, "a string"));
    return std::optional<QString>{v.toString()};
}

// Device and inode as decimal strings: a double cannot hold every 64-bit value.
QJsonArray scannedAsJson(const std::vector<std::optional<ScannedEntry>>& entries)
{
    QJsonArray array;
    for (const auto& entry : entries) {
        if (!entry) {
            // The null holds the place of a URL where nothing was recorded. Leaving it out would
            // make the array shorter than the URL list, and scannedAsFromJson would refuse it.
            array.append(QJsonValue::Null);
            continue;
        }
        array.append(QJsonObject{{QStringLiteral("device"), QString::number(entry->device)},
                                 {QStringLiteral("inode"), QString::number(entry->inode)}});
    }
    return array;
}

// Absent reads as never recorded; otherwise one entry (or null) per URL.
std::expected<std::vector<std::optional<ScannedEntry>>, QString> scannedAsFromJson(const QJsonValue& value,
                                                                                    std::size_t urlCount)
{
    std::vector<std::optional<ScannedEntry>> entries;
    if (value.isUndefined() || value.isNull())
        return entries;
    // Entries belong to URLs by position, so the lengths must agree: two URLs need two elements,
    // even if one of them is null. An empty array therefore passes only for an item without URLs.
    if (!value.isArray() || std::size_t(value.toArray().size()) != urlCount)
        return std::unexpected(wrongType("scannedAs", "an array with one entry per URL"));
    for (const QJsonValue& element : value.toArray()) {
        if (element.isNull()) {
            entries.push_back(std::nullopt);
            continue;
        }
        const QJsonObject object = element.toObject();
        bool deviceRead = false;
        bool inodeRead = false;
        // Only strings are read: toString gives an empty string for any other type, and parsing
        // that fails. So "42" is read as 42, while the bare number 42 leaves the flag false and is
        // refused.
        const qint64 device = object.value(QLatin1String("device")).toString().toLongLong(&deviceRead);
        const quint64 inode = object.value(QLatin1String("inode")).toString().toULongLong(&inodeRead);
        // An element that is not an object was read as an empty one above, and one without both
        // numbers left a flag false. Either way the whole list fails, since a dropped element
        // would shift the others to the wrong URL.
        if (!element.isObject() || !deviceRead || !inodeRead)
            return std::unexpected(wrongType("scannedAs", "an array of devices and inodes"));
        entries.push_back(ScannedEntry{device, inode});
    }
    return entries;
}

} // namespace

QJsonObject Explanation::toJson() const
{
    QJsonObject o{{QStringLiteral("what"), what}, {QStringLiteral("ifRemoved"), ifRemoved}};
    // The key is left out when there is no value; fromJson reads a missing key back as none.
    if (howToRegain)
        o.insert(QStringLiteral("howToRegain"), *howToRegain);
    return o;
}

std::expected<Explanation, QString> Explanation::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("Expected to decode a dictionary for the explanation."));
    const QJsonObject o = json.toObject();
    auto what = requiredString(o, "what");
    if (!what) return std::unexpected(what.error());
    auto ifRemoved = requiredString(o, "ifRemoved");
    if (!ifRemoved) return std::unexpected(ifRemoved.error());
    auto how = optionalString(o, "howToRegain");
    if (!how) return std::unexpected(how.error());
    // The braces fill the fields by position, so this order has to match the declaration of
    // Explanation.
    return Explanation{*what, *ifRemoved, *how};
}

// Compares the program, the first argument, with two exact spellings; the arguments after it are
// not looked at. bucket() relies on this to give such a command no bucket.
bool ScanItem::isLocalSnapshot() const
{
    const auto* c = action.get<ActionKind::Command>();
    // Any other action has no command to look at, and an empty argument list has no first element
    // to read.
    if (!c || c->arguments.isEmpty())
        return false;
    const QString& program = c->arguments.first();
    return program == QLatin1String("tmutil") || program == QLatin1String("/usr/bin/tmutil");
}

QJsonObject ScanItem::toJson() const
{
    QJsonArray urlArray;
    for (const auto& url : urls)
        urlArray.append(fileURLString(url));
    // These keys are written for every item, and fromJson refuses an item that lacks one of them.
    // The cast on the size matters where std::int64_t is not the same type as qint64: uncast, it
    // would fit several QJsonValue constructors equally well.
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("source"), rawValue(source)},
        {QStringLiteral("title"), title},
        {QStringLiteral("urls"), urlArray},
        {QStringLiteral("size"), qint64(size)},
        {QStringLiteral("safety"), rawValue(safety)},
        {QStringLiteral("action"), action.toJson()},
        {QStringLiteral("irreversible"), irreversible},
        {QStringLiteral("explanation"), explanation.toJson()},
    };
    if (lastTouched)
        o.insert(QStringLiteral("lastTouched"), isoDateString(*lastTouched));
    if (lockReason)
        o.insert(QStringLiteral("lockReason"), *lockReason);
    if (alternativeGroup)
        o.insert(QStringLiteral("alternativeGroup"), *alternativeGroup);
    if (origin)
        o.insert(QStringLiteral("origin"), rawValue(*origin));
    // An empty list means that the entries were never recorded. The missing key reads back as an
    // empty list, so the difference from a list of nulls survives the round trip.
    if (!scannedAs.empty())
        o.insert(QStringLiteral("scannedAs"), scannedAsJson(scannedAs));
    return o;
}

// Checks each value before storing it in the item, and drops the half-filled item at the first
// failure. Optional keys that are absent or null leave the field without a value, and keys not
// asked for here are ignored.
std::expected<ScanItem, QString> ScanItem::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("Expected to decode a dictionary for the item."));
    const QJsonObject o = json.toObject();
    ScanItem item;

    auto id = requiredString(o, "id");
    if (!id) return std::unexpected(id.error());
    item.id = *id;

    auto source = requiredString(o, "source");
    if (!source) return std::unexpected(source.error());
    const auto sourceID = sourceIDFromRaw(*source);
    // An unknown name must fail, because the item would otherwise keep its default source,
    // claudeCode, and be reported under the wrong one.
    if (!sourceID)
        return std::unexpected(QStringLiteral("Cannot initialize SourceID from invalid String value %1").arg(*source));
    item.source = *sourceID;

    auto title = requiredString(o, "title");
    if (!title) return std::unexpected(title.error());
    item.title = *title;

    const QJsonValue urls = o.value(QLatin1String("urls"));
    if (urls.isUndefined())
        return std::unexpected(missingKey("urls"));
    if (!urls.isArray())
        return std::unexpected(wrongType("urls", "an array"));
    for (const QJsonValue& u : urls.toArray()) {
        const auto path = u.isString() ? pathFromFileURL(u.toString()) : std::nullopt;
        // One unreadable URL refuses the whole item. Skipping it would also break the pairing of
        // URLs and recorded entries by position.
        if (!path)
            return std::unexpected(QStringLiteral("Invalid file URL in \"urls\"."));
        item.urls.push_back(*path);
    }

    const QJsonValue size = o.value(QLatin1String("size"));
    if (size.isUndefined())
        return std::unexpected(missingKey("size"));
    // toInteger gives 0 for a number that is not whole or does not fit, so the comparison exposes
    // it: 1.5 is compared with 0 and refused, while 2048.0 equals 2048 and passes.
    if (!size.isDouble() || size.toDouble() != double(size.toInteger()))
        return std::unexpected(wrongType("size", "an integer"));
    // A negative count would lower every sum it reaches.
    if (size.toInteger() < 0)
        return std::unexpected(QStringLiteral("The value of \"size\" is negative."));
    item.size = size.toInteger();

    const QJsonValue touched = o.value(QLatin1String("lastTouched"));
    // A missing or null date means that the last use is unknown, but a date that is present and
    // unreadable is an error.
    if (!touched.isUndefined() && !touched.isNull()) {
        const auto date = touched.isString() ? dateFromIsoString(touched.toString()) : std::nullopt;
        if (!date)
            return std::unexpected(wrongType("lastTouched", "a date"));
        item.lastTouched = *date;
    }

    auto safety = requiredString(o, "safety");
    if (!safety) return std::unexpected(safety.error());
    const auto level = safetyLevelFromRaw(*safety);
    if (!level)
        return std::unexpected(QStringLiteral("Cannot initialize SafetyLevel from invalid String value %1").arg(*safety));
    item.safety = *level;

    const QJsonValue action = o.value(QLatin1String("action"));
    if (action.isUndefined())
        return std::unexpected(missingKey("action"));
    auto decodedAction = ActionKind::fromJson(action);
    if (!decodedAction) return std::unexpected(decodedAction.error());
    item.action = *decodedAction;

    const QJsonValue irreversible = o.value(QLatin1String("irreversible"));
    if (irreversible.isUndefined())
        return std::unexpected(missingKey("irreversible"));
    if (!irreversible.isBool())
        return std::unexpected(wrongType("irreversible", "a boolean"));
    item.irreversible = irreversible.toBool();

    const QJsonValue explanation = o.value(QLatin1String("explanation"));
    if (explanation.isUndefined())
        return std::unexpected(missingKey("explanation"));
    auto decodedExplanation = Explanation::fromJson(explanation);
    if (!decodedExplanation) return std::unexpected(decodedExplanation.error());
    item.explanation = *decodedExplanation;

    auto lockReason = optionalString(o, "lockReason");
    if (!lockReason) return std::unexpected(lockReason.error());
    item.lockReason = *lockReason;

    auto group = optionalString(o, "alternativeGroup");
    if (!group) return std::unexpected(group.error());
    item.alternativeGroup = *group;

    auto origin = optionalString(o, "origin");
    if (!origin) return std::unexpected(origin.error());
    // The expected was checked above, so one star gives the optional and two give the text itself.
    if (*origin) {
        const auto decoded = worktreeOriginFromRaw(**origin);
        if (!decoded)
            return std::unexpected(QStringLiteral("Cannot initialize WorktreeOrigin from invalid String value %1").arg(**origin));
        item.origin = *decoded;
    }

    // The URL list is complete by now, so its size is the right one to check the entries against.
    auto scanned = scannedAsFromJson(o.value(QLatin1String("scannedAs")), item.urls.size());
    if (!scanned) return std::unexpected(scanned.error());
    item.scannedAs = std::move(*scanned);
    return item;
}

} // namespace sorvaline
