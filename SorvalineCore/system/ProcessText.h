#pragma once
// The text rules shared by the process inspectors: output lines, trimming, process ids, fragments.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace sorvaline::ProcessText {

// The pieces between line feeds, empty pieces dropped.
QStringList lines(const QString& output);
// Without leading and trailing space separators and tabs.
QString trimmed(const QString& line);
// Only spaces, tabs and line breaks (or nothing).
bool isBlank(const QString& text);
// An optional sign and one or more ASCII digits that fit a signed 32-bit id.
std::optional<std::int32_t> parseProcessID(const QString& text);
// Case-sensitive substring search in which canonically equivalent forms are equal.
bool containsFragment(const QString& text, const QString& fragment);

} // namespace sorvaline::ProcessText
