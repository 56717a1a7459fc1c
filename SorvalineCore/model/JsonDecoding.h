#pragma once
// The error sentences of strict JSON decoding, shared by every record that reads itself from JSON.
#include <QString>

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

} // namespace sorvaline::json
