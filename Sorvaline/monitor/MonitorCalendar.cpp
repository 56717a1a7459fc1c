/*
 * Converts between instants and wall-clock times of one zone. resolve() does the work by trying
 * the zone's nearby offsets and checking each one back; startOfDay() and nextHour() build on it
 * and so treat gaps and repeated hours alike.
 */
#include "monitor/MonitorCalendar.h"

#include <algorithm>
#include <vector>

namespace sorvaline {

QDate MonitorCalendar::dateOf(const QDateTime& instant) const
{
    return instant.toTimeZone(zone_).date();
}

QDateTime MonitorCalendar::startOfDay(const QDateTime& instant) const
{
    return startOfDay(dateOf(instant));
}

QDateTime MonitorCalendar::startOfDay(const QDate& date) const
{
    if (const auto midnight = resolve(date, QTime(0, 0)))
        return *midnight;
    return date.startOfDay(zone_).toUTC();
}

std::optional<QDateTime> MonitorCalendar::resolve(const QDate& date, const QTime& time) const
{
    if (!date.isValid() || !time.isValid() || !zone_.isValid())
        return std::nullopt;
    // The wall-clock time read as if it were UTC; each offset in force near it gives one candidate.
    const QDateTime naive(date, time, QTimeZone::utc());
    std::vector<int> offsets;
    for (qint64 shift : {-86'400, -3 * 3'600, 0, 3 * 3'600, 86'400}) {
        const int offset = zone_.offsetFromUtc(naive.addSecs(shift));
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
            offsets.push_back(offset);
    }
    std::optional<QDateTime> first;
    for (int offset : offsets) {
        const QDateTime candidate = naive.addSecs(-offset);
        // An offset counts only if the zone uses it at the resulting instant. When clocks go from
        // +2 back to +1 at 01:00 UTC, 02:30 fits both 00:30 and 01:30 UTC, and the earlier wins.
        if (zone_.offsetFromUtc(candidate) != offset)
            continue;
        if (!first || candidate < *first)
            first = candidate;
    }
    if (first)
        return first;
    // Skipped by a gap: the moment the clocks jump is the first existing time after it.
    const int largest = *std::max_element(offsets.begin(), offsets.end());
    // When clocks go from +1 to +2 at 01:00 UTC, 02:30 does not exist: the search starts at
    // 00:29:59 UTC and finds 01:00, which is 03:00 local.
    const QTimeZone::OffsetData transition = zone_.nextTransition(naive.addSecs(-largest - 1));
    if (!transition.atUtc.isValid())
        return std::nullopt;
    return transition.atUtc.toUTC();
}

std::optional<QDateTime> MonitorCalendar::nextHour(const QDateTime& after, int hour) const
{
    if (hour < 0 || hour > 23)
        return std::nullopt;
    const QDate from = dateOf(after);
    for (int days = -1; days <= 3; ++days) {
        const auto candidate = resolve(from.addDays(days), QTime(hour, 0));
        // Strictly later, so asking at exactly 10:00 for hour 10 gives the next day's.
        if (candidate && *candidate > after)
            return candidate;
    }
    return std::nullopt;
}

} // namespace sorvaline
