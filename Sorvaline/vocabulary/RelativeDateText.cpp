#include "vocabulary/RelativeDateText.h"

#include "texts/IcuLocale.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cstdlib>

namespace sorvaline {

QString relativeDateText(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = now.secsTo(date);
    const qint64 magnitude = std::llabs(seconds);
    constexpr qint64 minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    qint64 per = 1;
    if (magnitude >= year)
        unit = UDAT_REL_UNIT_YEAR, per = year;
    else if (magnitude >= month)
        unit = UDAT_REL_UNIT_MONTH, per = month;
    else if (magnitude >= week)
        unit = UDAT_REL_UNIT_WEEK, per = week;
    else if (magnitude >= day)
        unit = UDAT_REL_UNIT_DAY, per = day;
    else if (magnitude >= hour)
        unit = UDAT_REL_UNIT_HOUR, per = hour;
    else if (magnitude >= minute)
        unit = UDAT_REL_UNIT_MINUTE, per = minute;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(icuLocaleName(QLocale()).c_str());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    if (U_SUCCESS(status))
        formatter.format(double(seconds / per), unit, out, status);
    if (U_FAILURE(status))
        return QLocale().toString(date, QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace sorvaline
