/*
 * Converts single values between JSON and the types the manifests hold. The readers return nothing
 * for a value of the wrong type or form rather than a default, so a caller can tell a bad field
 * from an empty one. They accept slightly more than the writers produce, such as numeric offsets
 * and lower-case hex digits.
 */
#include "actions/ManifestJson.h"

#include "model/FileURL.h"
#include "model/JsonDecoding.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace sorvaline::ManifestJson {

QString dateString(const QDateTime& date)
{
    // The quoted Z is literal text, so the conversion to UTC is what makes it true.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> date(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // The pattern fixes the shape only: month 13 matches it, and judging such values is left to
    // dateFromIsoString.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return dateFromIsoString(text);
}

QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuid(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23. isDigit also
        // accepts digits of other scripts, hence the limit to code points below 128.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                   && !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

std::optional<std::filesystem::path> fileURL(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    auto path = pathFromFileURL(value.toString());
    if (!path)
        return std::nullopt;
    std::string text = path->native();
    // "/a/b/" becomes "/a/b", while "/" stays as it is.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return std::filesystem::path(text);
}

std::optional<QString> string(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<std::int64_t> integer(const QJsonValue& value)
{
    return json::nonNegativeInteger(value);
}

} // namespace sorvaline::ManifestJson
