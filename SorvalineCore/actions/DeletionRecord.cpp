/*
 * Turns a removal record into one line of JSON and back. Both directions must agree on the six key
 * names, and neither checks the kind; the deletion log does that against the accepted list.
 */
#include "actions/DeletionRecord.h"

#include "actions/ManifestJson.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sorvaline {

const QStringList& DeletionRecord::acceptedKinds()
{
    static const QStringList kinds{QStringLiteral("quarantine"), QStringLiteral("archive"), QStringLiteral("direct"),
                                   QStringLiteral("command")};
    return kinds;
}

QByteArray DeletionRecord::encodedLine() const
{
    // QJsonObject keeps its keys sorted and the compact form leaves "/" and non-ASCII text as they are.
    const QJsonObject object{
        {QStringLiteral("at"), ManifestJson::dateString(at)},
        {QStringLiteral("bytes"), qint64(bytes)},
        {QStringLiteral("irreversible"), irreversible},
        {QStringLiteral("itemID"), itemID},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("title"), title},
    };
    // JSON escapes a line feed inside a title, so the record stays on one line and the log can be
    // split at line feeds.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DeletionRecord> DeletionRecord::decodeLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto at = ManifestJson::date(object.value(QStringLiteral("at")));
    const auto bytes = ManifestJson::integer(object.value(QStringLiteral("bytes")));
    const QJsonValue irreversible = object.value(QStringLiteral("irreversible"));
    const auto itemID = ManifestJson::string(object.value(QStringLiteral("itemID")));
    const auto kind = ManifestJson::string(object.value(QStringLiteral("kind")));
    const auto title = ManifestJson::string(object.value(QStringLiteral("title")));
    // The type is tested because toBool() would turn a missing or mistyped value into false and
    // pass the removal off as reversible. Unknown keys are ignored.
    if (!at || !bytes || !irreversible.isBool() || !itemID || !kind || !title)
        return std::nullopt;
    return DeletionRecord{*at, *itemID, *title, *bytes, *kind, irreversible.toBool()};
}

} // namespace sorvaline
