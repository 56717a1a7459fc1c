/*
 * Works out how much of the retention period an entry has left.
 */
#include "actions/QuarantineRetentionPeriod.h"

#include <algorithm>
#include <cmath>

namespace sorvaline::QuarantineRetentionPeriod {

int daysLeft(const QDateTime& movedAt, const QDateTime& now)
{
    const double secondsLeft = double(movedAt.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000.0
        + double(days) * 86400.0;
    // An entry moved 36 hours ago has 5.5 days left, which count as 6.
    const double whole = std::ceil(secondsLeft / 86400.0);
    return int(std::clamp(whole, 0.0, double(days)));
}

} // namespace sorvaline::QuarantineRetentionPeriod
