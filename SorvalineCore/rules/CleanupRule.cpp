/*
 * Creates cleanup rules and converts them to and from JSON. Range checks live in make alone, and
 * decoding ends by calling it, so a stored rule meets the same limits as one built in code.
 * Decoding checks the id, the sources, the idle days and the bytes in that order and returns the
 * first problem as a message. Encoding writes the same four keys, so its output can be read back.
 */
#include "rules/CleanupRule.h"

#include "model/JsonDecoding.h"

#include <QJsonArray>

namespace sorvaline {

namespace {

using json::missingKey;
using json::wrongType;

// Exactly the 36-character form: hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by hyphens.
std::optional<QUuid> uuidFromString(const QString& text)
{
    // The form is checked by hand because QUuid::fromString also accepts other spellings, such as
    // one in braces. The 32 digits and 4 hyphens make 36 characters, with hyphens at 8, 13, 18 and
    // 23.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (hyphen ? c != QLatin1Char('-') : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::expected<std::int64_t, QString> requiredInteger(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return std::unexpected(missingKey(key));
    const auto number = json::integer(v);
    if (!number)
        return std::unexpected(wrongType(key, "an integer"));
    return *number;
}

} // namespace

std::optional<CleanupRule> CleanupRule::make(QUuid id, std::set<SourceID> sources, std::int64_t minimumIdleDays,
                                             std::int64_t minimumBytes)
{
    // Both limits are inclusive: 7 and 365 days pass, 6 and 366 do not. Zero bytes is allowed and
    // sets no minimum size.
    if (sources.empty() || minimumIdleDays < shortestIdleDays || minimumIdleDays > longestIdleDays || minimumBytes < 0)
        return std::nullopt;
    // A default rule has no sources and so is not yet valid; it must not leave this function
    // before the fields are set.
    CleanupRule rule;
    rule.id_ = id;
    rule.sources_ = std::move(sources);
    rule.minimumIdleDays_ = minimumIdleDays;
    rule.minimumBytes_ = minimumBytes;
    return rule;
}

QJsonObject CleanupRule::toJson() const
{
    QJsonArray sources;
    // The array follows the set's order, not the order in which the sources were given.
    for (SourceID source : sources_)
        sources.append(rawValue(source));
    QJsonObject o;
    // QUuid prints lowercase, so the digits are raised here; reading accepts either case.
    o.insert(QStringLiteral("id"), id_.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("sources"), sources);
    // The cast picks one QJsonValue constructor, since on some platforms std::int64_t is a long,
    // for which the choice would be ambiguous.
    o.insert(QStringLiteral("minimumIdleDays"), qint64(minimumIdleDays_));
    o.insert(QStringLiteral("minimumBytes"), qint64(minimumBytes_));
    return o;
}

std::expected<CleanupRule, QString> CleanupRule::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("Expected to decode a dictionary for the cleanup rule."));
    const QJsonObject o = json.toObject();

    const QJsonValue idValue = o.value(QLatin1String("id"));
    // Undefined means the key is absent. An explicit null is a value, so it passes this test and
    // is reported as a wrong type below.
    if (idValue.isUndefined())
        return std::unexpected(missingKey("id"));
    if (!idValue.isString())
        return std::unexpected(wrongType("id", "a string"));
    const std::optional<QUuid> id = uuidFromString(idValue.toString());
    if (!id)
        return std::unexpected(QStringLiteral("Attempted to decode UUID from invalid UUID string."));

    const QJsonValue sourcesValue = o.value(QLatin1String("sources"));
    if (sourcesValue.isUndefined())
        return std::unexpected(missingKey("sources"));
    if (!sourcesValue.isArray())
        return std::unexpected(wrongType("sources", "an array"));
    std::set<SourceID> sources;
    for (const QJsonValue& raw : sourcesValue.toArray()) {
        if (!raw.isString())
            return std::unexpected(wrongType("sources", "an array of strings"));
        const std::optional<SourceID> source = sourceIDFromRaw(raw.toString());
        // One unknown name refuses the whole rule. Skipping it would quietly leave a rule that
        // covers fewer sources than were stored.
        if (!source)
            return std::unexpected(
                QStringLiteral("Cannot initialize SourceID from invalid String value %1").arg(raw.toString()));
        // A source listed twice counts once.
        sources.insert(*source);
    }

    const auto idleDays = requiredInteger(o, "minimumIdleDays");
    if (!idleDays)
        return std::unexpected(idleDays.error());
    const auto bytes = requiredInteger(o, "minimumBytes");
    if (!bytes)
        return std::unexpected(bytes.error());

    // An empty array passes the type checks above and is refused only here, as are numbers out of
    // range.
    std::optional<CleanupRule> rule = make(*id, std::move(sources), *idleDays, *bytes);
    if (!rule)
        return std::unexpected(QStringLiteral("Invalid cleanup rule"));
    return *rule;
}

} // namespace sorvaline
