/*
 * Keeps preferences in a map so a test can seed values and inspect what was stored. The set
 * overloads shown here go through record, which updates the map and the log together, and the
 * getters go through stored, so a value just set can be read back at once. Filling the map
 * directly leaves the log untouched.
 */
#pragma once
// A preference store in memory that records every write, in order, as "key=value".
#include "vocabulary/PreferenceStoring.h"

#include <QJsonValue>
#include <QStringList>

#include <map>

namespace sorvaline::testing {

class RecordingPreferences : public PreferenceStoring {
public:
    std::map<PreferenceKey, QJsonValue> values;
    QStringList writes;

    std::optional<bool> boolValue(PreferenceKey key) const override
    {
        // A key that holds another JSON type reads as absent, just like a missing key; nothing is
        // converted.
        const QJsonValue v = stored(key);
        return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
    }
    std::optional<std::int64_t> intValue(PreferenceKey key) const override
    {
        const QJsonValue v = stored(key);
        // JSON has one number type, so a stored 1.5 passes isDouble too, and toInteger then gives
        // its default of 0.
        return v.isDouble() ? std::optional<std::int64_t>(v.toInteger()) : std::nullopt;
    }
    std::optional<QString> stringValue(PreferenceKey key) const override
    {
        const QJsonValue v = stored(key);
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    std::expected<void, QString> set(PreferenceKey key, bool value) override
    {
        return record(key, value, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    std::expected<void, QString> set(PreferenceKey key, std::int64_t value) override
    {
        // The cast names one QJsonValue constructor; where int64_t is long, the bare value would
        // be ambiguous.
        return record(key, qint64(value), QString::number(value));
    }
    std::expected<void, QString> set(PreferenceKey key, const QString& value) override
    {
        return record(key, value, value);
    }
    using PreferenceStoring::set;

private:
    QJsonValue stored(PreferenceKey key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? QJsonValue(QJsonValue::Undefined) : it->second;
    }
    std::expected<void, QString> record(PreferenceKey key, const QJsonValue& value, const QString& text)
    {
        values[key] = value;
        writes.append(rawValue(key) + QLatin1Char('=') + text);
        return {};
    }
};

} // namespace sorvaline::testing
