/*
 * Compile-time limits in decimal bytes, days and percent, some of them also used by the ledger and
 * the growth log for their time arithmetic.
 */
#pragma once
// The limits the alert engine judges by.
#include "model/SourceID.h"

#include <QtGlobal>

#include <array>

namespace sorvaline::AlertThresholds {

inline constexpr qint64 growthBytes = 2'000'000'000;
// Also the age at which AlertLedger::pruned drops entries, so recentKeys cannot look back further
// than this after a prune.
inline constexpr qint64 growthWindowDays = 7;
inline constexpr qint64 lowFreePercent = 10;
inline constexpr qint64 untouchedDays = 7;
inline constexpr qint64 untouchedBytes = 1'000'000'000;
inline constexpr std::array<SourceID, 2> untouchedSources = {SourceID::worktrees, SourceID::simulators};
inline constexpr qint64 backupStaleDays = 7;

inline constexpr qint64 secondsPerDay = 86'400;

} // namespace sorvaline::AlertThresholds
