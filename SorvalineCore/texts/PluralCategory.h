#pragma once
// The plural category ("zero", "one", "two", "few", "many", "other") that a count takes in a
// language, by the language's CLDR rules; "other" for a language ICU does not know.
#include <QString>

namespace sorvaline {

// `language` is a table name or locale name ("en", "pt_BR", "de_CH").
QString pluralCategory(const QString& language, qint64 count);

} // namespace sorvaline
