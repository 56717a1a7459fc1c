#pragma once
// Decides which monitoring alerts are due from recent growth, the latest scan and the backup status.
// Pure: no state, no files, never fails.
#include "model/ScanItem.h"
#include "monitor/Alert.h"
#include "monitor/BackupStatus.h"
#include "monitor/GrowthSample.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace sorvaline::AlertEngine {

// Low free space first, then growth, untouched items and the backup, each worded.
std::vector<Alert> alerts(const std::vector<GrowthSample>& samples, const std::vector<ScanItem>& items,
                          const BackupStatus& backup, const QDateTime& now);

// The rules, each over already filtered input; `recent` is sorted oldest first and holds nothing after now.
std::vector<AlertKind> lowFreeSpace(const std::optional<GrowthSample>& latest);
std::vector<AlertKind> grewFast(const std::vector<GrowthSample>& recent, const QDateTime& now);
std::vector<AlertKind> untouchedLarge(const std::vector<ScanItem>& items, const QDateTime& now);
std::vector<AlertKind> backup(const BackupStatus& status, const QDateTime& now);

// Seconds from `date` to `now` in whole days, rounded towards minus infinity.
qint64 wholeDays(const QDateTime& date, const QDateTime& now);

} // namespace sorvaline::AlertEngine
