#pragma once
// The error sentences and the integer readers of strict JSON decoding, shared by every record that
// reads itself from JSON.
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorvaline::json {

inline QString missingKey(const char* key)
{
    return QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key));
}

inline QString wrongType(const char* key, const char* expected)
{
    return QStringLiteral("Expected to decode %1 for key \"%2\" but found another value.")
        .arg(QLatin1String(expected), QLatin1String(key));
}

// A number with no fractional part that fits 64 bits: 7.5 is refused, and so is anything outside them.
inline std::optional<std::int64_t> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives its default for anything that is not a whole number in range.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

// As integer(), and never below zero: sizes, counts, versions.
inline std::optional<std::int64_t> nonNegativeInteger(const QJsonValue& value)
{
    const auto number = integer(value);
    if (!number || *number < 0)
        return std::nullopt;
    return number;
}

} // namespace sorvaline::json
