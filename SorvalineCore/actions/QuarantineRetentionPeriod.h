#pragma once
// How long the quarantine keeps an entry.
#include <QDateTime>

namespace sorvaline::QuarantineRetentionPeriod {

inline constexpr int days = 7;

// Whole days left, rounded up, never below 0 nor above 7.
int daysLeft(const QDateTime& movedAt, const QDateTime& now);

} // namespace sorvaline::QuarantineRetentionPeriod
