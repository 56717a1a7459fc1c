/*
 * Turns an action into a JSON object and back. The object has one key, the case name, whose value
 * is an object with the payload under "_0", or an empty object for a case that carries no data.
 * Writing takes the name from a table by the variant's index; reading looks the names up in the
 * same table, then checks the payload before it builds a value.
 */
#include "model/ActionKind.h"

#include <QJsonArray>

namespace sorvaline {

namespace {
const QString kPayloadKey = QStringLiteral("_0");
// The order must match the alternatives of Value and the case numbers in fromJson: "command" is
// index 3 in all three.
constexpr const char* kCaseNames[] = {"quarantine", "archive", "directDelete", "command", "showOnly", "removeRegenerable"};
} // namespace

QString ActionKind::caseName() const
{
    return QString::fromLatin1(kCaseNames[value.index()]);
}

QJsonObject ActionKind::toJson() const
{
    QJsonObject payload;
    if (const auto* c = get<Command>())
        payload.insert(kPayloadKey, QJsonArray::fromStringList(c->arguments));
    else if (const auto* r = get<RemoveRegenerable>())
        payload.insert(kPayloadKey, r->patternID);
    return QJsonObject{{caseName(), payload}};
}

std::expected<ActionKind, QString> ActionKind::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("Expected to decode a dictionary for the action."));
    const QJsonObject outer = json.toObject();

    // Only known names are counted, so an unknown key beside a known one is ignored, while two
    // known names, or none, are refused.
    int found = -1;
    int count = 0;
    for (int i = 0; i < int(std::size(kCaseNames)); ++i) {
        if (outer.contains(QLatin1String(kCaseNames[i]))) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        return std::unexpected(QStringLiteral("Invalid number of keys found, expected one."));

    const QJsonValue inner = outer.value(QLatin1String(kCaseNames[found]));
    if (!inner.isObject())
        return std::unexpected(QStringLiteral("Expected to decode a dictionary for the action's payload."));
    const QJsonObject payload = inner.toObject();

    switch (found) {
    case 0: return quarantine();
    case 1: return archive();
    case 2: return directDelete();
    case 3: {
        const QJsonValue args = payload.value(kPayloadKey);
        if (!args.isArray())
            return std::unexpected(QStringLiteral("The command action needs an array of strings under \"_0\"."));
        QStringList list;
        // One element that is not a string refuses the whole list; an empty array passes.
        for (const QJsonValue& v : args.toArray()) {
            if (!v.isString())
                return std::unexpected(QStringLiteral("The command action needs an array of strings under \"_0\"."));
            list.append(v.toString());
        }
        return command(list);
    }
    case 4: return showOnly();
    case 5: {
        const QJsonValue id = payload.value(kPayloadKey);
        if (!id.isString())
            return std::unexpected(QStringLiteral("The removeRegenerable action needs a string under \"_0\"."));
        return removeRegenerable(id.toString());
    }
    }
    // Reached only if a name joins the table without a case in the switch.
    return std::unexpected(QStringLiteral("Invalid number of keys found, expected one."));
}

} // namespace sorvaline
