#pragma once
// File URLs coded from a path's bytes, so that no path is lost to a text encoding.
#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>

namespace sorvaline {

// A path as text for messages and error payloads (its bytes read as UTF-8).
QString pathText(const std::filesystem::path& path);

// "file://" followed by the absolute path, every byte outside the unreserved set and "/" percent-encoded.
QString fileURLString(const std::filesystem::path& path);

// The path of a "file://" URL, decoded byte for byte; none for another scheme, a host or a bad escape.
std::optional<std::filesystem::path> pathFromFileURL(const QString& url);

// ISO 8601 in UTC with milliseconds, the form of every date the system writes.
QString isoDateString(const QDateTime& date);
std::optional<QDateTime> dateFromIsoString(const QString& text);

} // namespace sorvaline
