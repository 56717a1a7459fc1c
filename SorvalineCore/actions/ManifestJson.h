#pragma once
// The value forms shared by the manifests: file URLs, whole-second ISO 8601 dates and upper-case UUIDs.
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sorvaline::ManifestJson {

// "2025-03-07T09:30:00Z": UTC, no fraction.
QString dateString(const QDateTime& date);
// An internet date-time with seconds and no fraction, "Z" or a numeric offset, whose instant lies in
// the writable years; none otherwise.
std::optional<QDateTime> date(const QJsonValue& value);

QString uuidString(const QUuid& id);
// The 36-character 8-4-4-4-12 form, either case.
std::optional<QUuid> uuid(const QJsonValue& value);

// A "file://" URL; a trailing slash is dropped from the path.
std::optional<std::filesystem::path> fileURL(const QJsonValue& value);

std::optional<QString> string(const QJsonValue& value);
// A number with no fractional part that fits 64 bits and is not below zero: every size, count and
// version the stores keep. The few signed fields read json::integer.
std::optional<std::int64_t> integer(const QJsonValue& value);

} // namespace sorvaline::ManifestJson
