#pragma once
// File URLs coded from a path's bytes, so that no path is lost to a text encoding.
#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>

namespace sorvaline {

// A path as text for messages and error payloads (its bytes read as UTF-8).
QString pathText(const std::filesystem::path& path);

// The path as text that reads back as the same bytes. None for a path that is not UTF-8: handed to a
// program as an argument, it would name another path.
std::optional<QString> exactPathText(const std::filesystem::path& path);

// The path as an id's text that no other path shares: its UTF-8 text, unchanged, when the bytes are UTF-8
// and hold no "%" followed by two hex digits; else the same with every "%" and every byte that is not
// part of UTF-8 percent-encoded. Only the second form holds such an escape, so the two never meet.
QString pathIDText(const std::filesystem::path& path);

// "file://" followed by the absolute path, every byte outside the unreserved set and "/" percent-encoded.
QString fileURLString(const std::filesystem::path& path);

// Whether the path holds a NUL byte, which the system would take as its end: acted on, such a path
// would name a shorter one.
bool containsNul(const std::filesystem::path& path);

// The path a file's content or a tool's output names, when it names one by itself: absolute and without a
// NUL. A relative one would be read against whatever folder the process is in.
std::optional<std::filesystem::path> absolutePathFromText(const QString& text);

// The path of a "file://" URL, decoded byte for byte; none for another scheme, a host, a bad escape
// or a NUL byte.
std::optional<std::filesystem::path> pathFromFileURL(const QString& url);

// The instants every date writer can write and read back: UTC years 1 to 9999, in milliseconds since
// 1970. Outside them the writers give an empty or unreadable text.
inline constexpr qint64 earliestWritableMSecs = -62'135'596'800'000;  // 0001-01-01T00:00:00.000Z
inline constexpr qint64 latestWritableMSecs = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z
bool isWritableDate(const QDateTime& date);

// ISO 8601 in UTC with milliseconds, the form of every date the system writes.
QString isoDateString(const QDateTime& date);
// None for a text that is no date or whose instant lies outside the writable years.
std::optional<QDateTime> dateFromIsoString(const QString& text);

} // namespace sorvaline
