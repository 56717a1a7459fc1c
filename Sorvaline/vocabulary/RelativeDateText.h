#pragma once
// "2 days ago", "yesterday": a date relative to now in the user's locale, with named wording and wide units.
#include <QDateTime>
#include <QString>

namespace sorvaline {

QString relativeDateText(const QDateTime& date, const QDateTime& now);

} // namespace sorvaline
