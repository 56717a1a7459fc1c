#pragma once
// The sentences of the apply path: what an outcome did, why an action failed, why a batch did not
// start, the Time Machine reminder and the summary line.
#include "actions/ActionOutcome.h"
#include "model/ScanItem.h"
#include "monitor/BackupStatus.h"
#include "vocabulary/ActionFailure.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvaline {

QString outcomeMessage(const ActionOutcome& outcome);
QString actionErrorMessage(const ActionFailure& failure);
// When the executor cannot be obtained at the start of a batch.
QString startFailureMessage(const ActionFailure& failure);
std::optional<QString> backupReminder(const BackupStatus& status, const QDateTime& now);
QString summaryLine(std::int64_t quarantined, std::int64_t archived, std::int64_t deleted);
std::optional<QString> simulatorRestartNote(const std::vector<ScanItem>& items);

// Batches of at least this many actionable bytes look at the backup status first.
inline constexpr std::int64_t backupReminderThreshold = 10'000'000'000;

namespace ApplyText {
QString notRecordedInLog();
QString changedNothingDone();
QString changedNothingRemoved();
QString scanRunningNothingDone();
QString scanRunningNothingRemoved();
QString restInQuarantine();
QString restInArchives();
QString couldNotComplete();
} // namespace ApplyText

} // namespace sorvaline
