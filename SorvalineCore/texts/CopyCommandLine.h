#pragma once
// Catalogue texts of the command-line tool and its agent server, so that tool and application
// share one set of keys and translations.
#include "model/SafetyLevel.h"
#include "model/SourceID.h"

#include <QString>

#include <cstdint>

namespace sorvaline::Copy {

// Shared builders: prefix + "%@" with the formatted bytes; prefix + "%@ (%@)".
QString cliLabeledSizeLine(const QString& prefix, qint64 bytes);
QString labeledItemLine(const QString& prefix, const QString& item, const QString& reason);

// Summary of a scan and of the quarantine
QString cliCanBeFreedLine(qint64 bytes, const QString& detail);
QString cliNothingCanBeFreed();
QString cliCanBeFreedLabel(qint64 bytes);
QString cliLockedLabel(qint64 bytes);
QString cliInQuarantineLabel(qint64 bytes);
QString cliQuarantineEntriesLine(qint64 count);
QString scanNotFinishEvery();
QString quarantineListCouldNot();
QString nothingFound();

// Argument errors
QString daysMustWholeNumber(qint64 lowest, qint64 highest);
QString olderMustWholeNumber();
QString couldNotReadSize(const QString& text);
QString unknownSourceValidSources(const QString& name, const QString& valid);
QString unknownSettingValidSettings(const QString& name, const QString& valid);
QString unknownShellUseZsh(const QString& name);
QString reportCouldNotWritten();

// Titles of sources and safety labels
QString sourceTitle(SourceID source);
QString safetyLabel(SafetyLevel level, bool irreversible);

// A cleanup, item by item
QString openAppCannotUndone();
QString wouldQuarantine();
QString wouldArchive();
QString wouldClean();
QString wouldRemoveDirectly();
QString quarantinedLabel();
QString archivedLabel();
QString cleanedLabel();
QString cleanedRegenerable();
QString notDoneLabel(const QString& item, const QString& reason);
QString wouldNotBeDoneLine(const QString& item, const QString& reason);
QString failedLabel(const QString& item, const QString& reason);
QString nothingChangedAddApply();
QString itemsCleanedLine(qint64 count, qint64 bytes);
QString nothingToClean();
QString giveItemIdsUse();
QString useItemIdsSafe();
QString noItemIdRun(const QString& id);
QString itemsAlternativesThingPick(const QString& ids);
QString cleanupCouldNotStart();
QString nothingWasChanged();
QString actionCouldNotCompleted();

// Quarantine listing and restoring
QString quarantineIsEmpty();
QString incompleteLabel();
QString inProgressLabel();
QString notQuarantineEntryId(const QString& id);
QString restoredLine(const QString& item, qint64 bytes);

// Help texts of commands
QString showsFreedMacScanning();
QString listsFreedSource();
QString showsTotalsSitsQuarantine();
QString cleansGivenItemsWithout();
QString listsSitsQuarantinePuts();
QString listsQuarantineEntriesReads();
QString putsOneQuarantineEntry();
QString readsSettingAppReads();
QString printsTrueFalseOne();
QString runsMCPServerStdin();
QString printsShellCompletionScript();

// Help texts of options and arguments
QString printVersionedJSONReport();
QString printVersionedJSONReportWins();
QString sourceIdRepeatableExample();
QString itemsNotTouchedLeast();
QString itemsLeastSizeBytes();
QString idleDaysThresholdBuild(qint64 lowest, qint64 highest);
QString notRunGhCheck();
QString printOneLineExample();
QString briefPrintNothingUnless();
QString settingNameExampleClaudeAutoTidy();
QString shellArgumentHelp();
QString entryIdPrintedQuarantine();
QString itemIdsPrintedScan();
QString everyItemGreenUnlocked();
QString withoutFlagNothingChanged();

// Agent server
QString cleaningThroughAgentsOff();
QString argumentMissingNotValid(const QString& name);

} // namespace sorvaline::Copy
