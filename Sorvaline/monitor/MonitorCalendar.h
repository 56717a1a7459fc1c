#pragma once
// The calendar the daily schedule is computed in: wall-clock times of an explicit time zone. A time
// that a daylight-saving gap skips resolves to the first moment after the gap, and a time that occurs
// twice resolves to its first occurrence.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace sorvaline {

class MonitorCalendar {
public:
    explicit MonitorCalendar(QTimeZone zone) : zone_(std::move(zone)) {}

    const QTimeZone& zone() const { return zone_; }

    // The local date of an instant.
    QDate dateOf(const QDateTime& instant) const;
    // The first moment of the local day that holds `instant`.
    QDateTime startOfDay(const QDateTime& instant) const;
    QDateTime startOfDay(const QDate& date) const;
    // The instant of a wall-clock time on a local date, under the two policies above; none for an
    // invalid date or a zone without data.
    std::optional<QDateTime> resolve(const QDate& date, const QTime& time) const;
    // The first instant strictly after `after` whose wall-clock time is hour:00:00.
    std::optional<QDateTime> nextHour(const QDateTime& after, int hour) const;

private:
    QTimeZone zone_;
};

} // namespace sorvaline
