/*
 * Turns outcomes, failures, backup ages and byte counts into display sentences, with the English
 * wording itself serving as the key for AppText::text. startFailureMessage builds on
 * actionErrorMessage, which falls back to ApplyText::couldNotComplete for errors that bring no
 * usable description. The two functions that return an optional leave it empty when there is
 * nothing to tell the user. The fixed texts are the one thing kept between calls.
 */
#include "viewmodels/ApplyMessages.h"

#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "texts/Copy.h"
#include "texts/CopyDeveloperSources.h"

namespace sorvaline {

namespace {

QString text(const char16_t* key) { return AppText::text(QString::fromUtf16(key)); }

QString orFallback(const QString& description)
{
    return description.isEmpty() ? ApplyText::couldNotComplete() : description;
}

} // namespace

namespace ApplyText {

// Defines a function that looks its text up on the first call and returns that same string from
// then on. A language switched while the program runs would not reach these texts.
#define SORVALINE_FIXED_TEXT(name, key)                                                                                \
    QString name()                                                                                                     \
    {                                                                                                                  \
        static const QString value = text(key);                                                                        \
        return value;                                                                                                  \
    }

SORVALINE_FIXED_TEXT(notRecordedInLog, u"Not recorded in the deletion log.")
SORVALINE_FIXED_TEXT(changedNothingDone, u"Changed since the scan. Nothing was done.")
SORVALINE_FIXED_TEXT(changedNothingRemoved, u"Changed since the scan. Nothing was removed.")
SORVALINE_FIXED_TEXT(scanRunningNothingDone, u"A scan is running. Nothing was done. Apply again when it finishes.")
SORVALINE_FIXED_TEXT(scanRunningNothingRemoved, u"A scan is running. Nothing was removed. Try again when it finishes.")
SORVALINE_FIXED_TEXT(restInQuarantine, u"The rest is in Quarantine.")
SORVALINE_FIXED_TEXT(couldNotComplete, u"The action could not be completed.")

#undef SORVALINE_FIXED_TEXT

QString restInArchives() { return Copy::restoreFromArchivesHint(); }

} // namespace ApplyText

QString outcomeMessage(const ActionOutcome& outcome)
{
    if (outcome.is<ActionOutcome::Quarantined>())
        return text(u"Moved to quarantine.");
    if (outcome.is<ActionOutcome::Archived>())
        return text(u"Archived.");
    // A worktree removed with nothing kept falls through to the plain sentence below. So does an
    // outcome type without a branch here, which would then read as deleted.
    if (const auto* worktree = outcome.get<ActionOutcome::WorktreeRemoved>(); worktree && worktree->kept)
        return text(u"Deleted. Files that are not build output moved to quarantine.");
    return text(u"Deleted.");
}

QString actionErrorMessage(const ActionFailure& failure)
{
    return std::visit(
        [](const auto& error) -> QString {
            using T = std::decay_t<decltype(error)>;
            // The branches are chosen at compile time for each type the variant can hold. A type
            // added to it lands in the last branch and compiles only if it has a description()
            // that orFallback accepts.
            if constexpr (std::is_same_v<T, ActionError>) {
                // A lock reason is shown as it is, even when empty.
                return error.description();
            } else if constexpr (std::is_same_v<T, AdminError>) {
                return error.kind == AdminError::Kind::cancelled
                    ? text(u"The password prompt was closed. Nothing was changed.")
                    : text(u"The administrator command did not run. Nothing was changed.");
            } else if constexpr (std::is_same_v<T, ShellError>) {
                return text(u"The command could not start. Nothing was changed.");
            } else if constexpr (std::is_same_v<T, StoreOperationError>) {
                return orFallback(error.errorDescription());
            } else if constexpr (std::is_same_v<T, OtherFailure>) {
                return ApplyText::couldNotComplete();
            } else {
                return orFallback(error.description());
            }
        },
        failure);
}

QString startFailureMessage(const ActionFailure& failure)
{
    // These three errors explain themselves, so their own sentence follows the opening one. Other
    // failures get the general reason: a ShellError reads "The actions could not start. Nothing
    // was changed."
    const bool storeError = std::holds_alternative<QuarantineError>(failure)
        || std::holds_alternative<ArchiveError>(failure) || std::holds_alternative<DeletionLogError>(failure);
    const QString reason = storeError ? actionErrorMessage(failure) : text(u"Nothing was changed.");
    return text(u"The actions could not start.") + u' ' + reason;
}

std::optional<QString> backupReminder(const BackupStatus& status, const QDateTime& now)
{
    // Tested first, because an unchecked status must not be reported as Time Machine being
    // switched off.
    if (!status.checked)
        return std::nullopt;
    if (!status.configured)
        return text(u"Time Machine is not set up.");
    if (!status.lastBackup)
        return std::nullopt;
    // Positive for a backup in the past. A backup dated after now gives a negative age and so no
    // reminder.
    const double age = double(status.lastBackup->msecsTo(now)) / 1000.0;
    // 604800 seconds are seven days, and exactly seven days still gives no reminder.
    if (!(age > 604800.0))
        return std::nullopt;
    // Cuts off the part day: 768960 seconds are 8.9 days and read as 8.
    const qint64 days = qint64(age / 86400.0);
    return AppText::text(QStringLiteral("Last Time Machine backup was %lld days ago."), {days});
}

QString summaryLine(std::int64_t quarantined, std::int64_t archived, std::int64_t deleted)
{
    return AppText::text(QStringLiteral("Quarantined: %@ \u00B7 Archived: %@ \u00B7 Deleted: %@"),
                         {formatByteCount(quarantined), formatByteCount(archived), formatByteCount(deleted)});
}

std::optional<QString> simulatorRestartNote(const std::vector<ScanItem>& items)
{
    // One matching item is enough for the note. Locked items are passed over, so a list whose
    // simulators are all locked gets none.
    for (const ScanItem& item : items)
        if (item.source == SourceID::simulators && item.action.is<ActionKind::Quarantine>()
            && item.safety != SafetyLevel::locked)
            return Copy::simulatorQuarantineNote();
    return std::nullopt;
}

} // namespace sorvaline
