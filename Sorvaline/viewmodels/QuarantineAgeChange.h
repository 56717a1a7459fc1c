#pragma once
// When the safety-net page must look at the clock again: the next instant at which any entry's days
// left change, and how long to sleep until then.
#include <QDateTime>

#include <optional>
#include <vector>

namespace sorvaline {

// The earliest whole-day boundary after `now` of an entry not yet 7 whole days old; a move in the
// future counts as 0 days old. None when every entry is 7 days old or more, or there are none.
std::optional<QDateTime> nextQuarantineAgeChange(const std::vector<QDateTime>& movedAt, const QDateTime& now);

// Seconds until `next`, never below one second, so a boundary a moment away cannot make a busy loop.
double quarantineRefreshDelay(const QDateTime& next, const QDateTime& now);

} // namespace sorvaline
