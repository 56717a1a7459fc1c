/*
 * Finds the soonest instant at which an entry turns one whole day older, and turns it into a wait
 * in seconds.
 */
#include "viewmodels/QuarantineAgeChange.h"

#include "actions/QuarantineRetentionPeriod.h"

#include <algorithm>

namespace sorvaline {

namespace {

constexpr qint64 dayMilliseconds = 86'400'000;

} // namespace

std::optional<QDateTime> nextQuarantineAgeChange(const std::vector<QDateTime>& movedAt, const QDateTime& now)
{
    std::optional<QDateTime> earliest;
    for (const QDateTime& moved : movedAt) {
        const qint64 elapsed = moved.msecsTo(now);
        // Floor division: a negative age is a future move, which counts as age 0.
        const qint64 age = elapsed < 0 ? 0 : elapsed / dayMilliseconds;
        // Moved 2.5 days ago: age 2, so the boundary lies 3 days after the move, half a day from
        // now.
        const qint64 boundary = age + 1;
        // Past the retention period there is no further boundary to wait for.
        if (boundary > QuarantineRetentionPeriod::days)
            continue;
        const QDateTime candidate = moved.addMSecs(boundary * dayMilliseconds);
        if (!earliest || candidate < *earliest)
            earliest = candidate;
    }
    return earliest;
}

double quarantineRefreshDelay(const QDateTime& next, const QDateTime& now)
{
    return std::max(double(now.msecsTo(next)) / 1000.0, 1.0);
}

} // namespace sorvaline
