/*
 * Builds the status menu's content. StatusMenuState turns its alerts and its check flag into an
 * ordered row list, StatusMenuEntry gives each row its label, and the last check's time becomes a
 * phrase relative to now. Fixed labels go through AppText, while the relative phrase comes from
 * ICU in the locale of QLocale().
 */
#include "services/StatusMenuModel.h"

#include "shell/AppText.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>

namespace sorvaline {

namespace {

// The largest unit the interval fills at least once, counted toward zero, as the system's
// relative formatter does with named wording ("now", "yesterday", "in 2 hours").
QString relativeText(qint64 seconds)
{
    const qint64 magnitude = std::llabs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = double(seconds);
    // Months and years are fixed lengths of 30 and 365 days, not calendar ones. Integer division
    // drops the remainder: -172799 s, one second short of two days, gives -1 day, which reads as
    // "yesterday".
    constexpr qint64 minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
    if (magnitude >= year) {
        unit = UDAT_REL_UNIT_YEAR, amount = double(seconds / year);
    } else if (magnitude >= month) {
        unit = UDAT_REL_UNIT_MONTH, amount = double(seconds / month);
    } else if (magnitude >= week) {
        unit = UDAT_REL_UNIT_WEEK, amount = double(seconds / week);
    } else if (magnitude >= day) {
        unit = UDAT_REL_UNIT_DAY, amount = double(seconds / day);
    } else if (magnitude >= hour) {
        unit = UDAT_REL_UNIT_HOUR, amount = double(seconds / hour);
    } else if (magnitude >= minute) {
        unit = UDAT_REL_UNIT_MINUTE, amount = double(seconds / minute);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(QLocale().name().toUtf8().constData());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    icu::UnicodeString out;
    // A formatter that failed to build is not used; either failure ends in the plain count below,
    // such as "-90 s".
    if (U_SUCCESS(status))
        formatter.format(amount, unit, out, status);
    if (U_FAILURE(status))
        return QString::number(seconds) + QStringLiteral(" s");
    // Both sides hold UTF-16. The length is passed because getBuffer does not promise a
    // terminating null.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace

// A separator has no title, hence nullopt. The visitor has one overload for each kind of row, so a
// new kind without one does not compile.
std::optional<QString> StatusMenuEntry::title() const
{
    struct Visitor {
        std::optional<QString> operator()(const Alert& alert) const { return alert.title; }
        std::optional<QString> operator()(const CheckNow&) const { return AppText::text(QStringLiteral("Check Now")); }
        std::optional<QString> operator()(const Separator&) const { return std::nullopt; }
        std::optional<QString> operator()(const OpenWindow&) const
        {
            return AppText::text(QStringLiteral("Open Window"));
        }
        std::optional<QString> operator()(const Quit&) const { return AppText::text(QStringLiteral("Quit")); }
    };
    return std::visit(Visitor{}, value);
}

std::vector<StatusMenuEntry> StatusMenuState::entries() const
{
    std::vector<StatusMenuEntry> result;
    // Only the first three alerts are shown, in the order given. With none, the separator is the
    // first row.
    for (std::size_t i = 0; i < alerts.size() && i < 3; ++i)
        result.push_back({StatusMenuEntry::Alert{alerts[i].alert.title, alerts[i].route}});
    result.push_back({StatusMenuEntry::Separator{}});
    result.push_back({StatusMenuEntry::CheckNow{canCheckNow}});
    result.push_back({StatusMenuEntry::OpenWindow{}});
    result.push_back({StatusMenuEntry::Quit{}});
    return result;
}

QString StatusMenuState::lastCheckText(const QDateTime& lastCheck, const QDateTime& now)
{
    // Counted from now to the check, so a past check is negative and reads as "ago"; swapped
    // operands would put it in the future. An invalid date counts as 0 seconds.
    const qint64 seconds = now.secsTo(lastCheck);
    return AppText::text(QStringLiteral("Last check: %@"), {relativeText(seconds)});
}

} // namespace sorvaline
