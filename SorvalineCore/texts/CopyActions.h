#pragma once
// Catalogue texts of actions and stores: refusals and failures of the action executor, the
// removals, the archive store, the deletion log and the quarantine store, and the notes that
// many scan sources share.
#include <QString>

#include <cstdint>

namespace sorvaline::Copy {

// Action checks and failures
QString noActionForItem();
QString actionCannotUndoneConfirm();
QString commandExitCode(qint32 status);
QString actionFinishedButDeletion();
QString partlyRemoved();
QString itemLockedNothingChanged();
QString actionItemAlreadyRunning();
QString itemChangedSinceScan();
QString commandNotRun();

// What Docker did with an image removal that did not take the image away. Tags come joined with ", ".
QString dockerRemovedTag(const QString& tag);
QString dockerRemovedTags(const QString& tags);
QString dockerKeptTag(const QString& tag, const QString& reason);
QString dockerContainerUsesIt();
QString dockerHadNoSuchTag();
QString dockerImageStaysUnderAnotherTag();
// Docker's own words when they name no tag of the command.
QString dockerDidNotRemove(const QString& words);

// Removal checks
QString macOSNotAllowRemoved();
QString folderHoldsAnotherDisk();
QString somethingUsingRightNow();
QString couldNotCheckWhether();
// The sentence above with why the check could not be made after it.
QString couldNotCheckWhetherBecause(const QString& reason);
// Why the open-file check could not be made. A process is named by its command name and id.
QString processCouldNotBeRead(const QString& command, const QString& pid);
QString unnamedProcessCouldNotBeRead(const QString& pid);
QString processHoldingCouldNotBePlaced(const QString& command, const QString& pid);
QString unnamedProcessHoldingCouldNotBePlaced(const QString& pid);
QString processesHidden();
QString couldNotWatchDuringCheck();
QString processListCouldNotRead();
QString mountsCouldNotRead();
QString overlayMayBeBuiltOnIt();
QString keptChangingDuringCheck();
QString notAFileOrFolder();
QString checkStoppedOnError();
// A checked object that could not be put back after it was moved to its hidden removal name.
QString itemMovedAsideTo(const QString& path);
QString repositorySettingsRunCommands();
QString settingsRepositoryCouldNot();

// Notes shared by the scan sources
QString shownForInformation();
QString filesCouldNotRead();
QString usedLast24Hours();
QString restoreWithin7Days();

// Archive store
QString fileNoLongerLocation();
QString locationCannotMoveArchive();
QString locationLinkNothingArchived();
QString locationAnotherDiskNothingArchived();
QString locationInsideArchiveFolder();
QString itemListsLocationTwice();
QString itemContains1File();
QString oneFolderItemCould();
QString archiveFolderCannotUsed();
QString oneArchiveCouldNot();
QString oneArchiveCouldNotRead();
QString oneArchiveCouldNotWritten();
QString oneFileChangedArchived();
QString archiveSavedHoldsFull(qint64 count);
QString archiveSavedHoldsFullCopy(qint64 count);
QString oneArchiveChangedFiles();
QString oneArchiveFileItemChanged();
QString archivesCreatedButArchive();
QString oneArchiveFileItem();
QString oneArchiveCouldNotOpened();
QString fileAlreadyExistsOriginal(); // also a restore from quarantine
QString originalLocationInsideArchive();
QString folder1FileCould();           // also a restore from quarantine
QString originalLocationAnotherDisk();
QString oneFileCouldNot();
QString filesCouldNotMoved();
QString filesRestoredButArchive();
QString itemLockedNothingArchived();
QString itemNotMoveArchive();
QString itemListsNoFiles();
QString archiveIncomplete();
QString anotherArchiveActionRunning();
QString itemNotArchiveList();
QString archiveCannotRestoredCurrent();
QString archiveListCouldNot();
QString archiveListCouldNotSaved();

// Deletion log
QString deletionLogNotAccept();
QString lineDeletionLogCould(qint64 line);
QString deletionLogCouldNot();
QString deletionLogCouldNotSaved();

// Quarantine store
QString fileNoLongerLocationNothing();
QString locationCannotMoveQuarantine();
QString locationCannotRestoredTo();
QString locationInsideQuarantineFolder();
QString itemListsLocationTwiceNothing();
QString quarantineFolderAnotherDisk();
QString quarantineFolderDiskCannot();
QString diskFullNothingMoved();
QString diskFilesNotConnected();
QString oneFileCouldNotMoved();
QString filesCouldNotMovedBack();
QString oneFileItemNo();
QString pathQuarantineListOutside();
QString filesMovedButQuarantine();
QString quarantineDeletedListUnsaved();
QString itemLockedNothingMoved();
QString itemNotMoveQuarantine();
QString itemListsNoFilesNothing();
QString itemNotQuarantineList();
QString filesItemNotQuarantine();
QString quarantineListCouldNotRead();
QString quarantineListCouldNotSaved();
QString daysMustBeZeroOrMore();

// Entries left in place while emptying the quarantine, and the restore outcome
QString diskFilesNotConnectedEntry();
QString quarantineFolderDiskCannotUsed();
QString pathQuarantineListOutsideQuarantine();
QString oneFileQuarantineCould();
QString entryListsNoFiles();
// An entry whose emptying stopped part-way.
QString emptyingStoppedPartWay();
QString restoredFoldersRecreated(qint64 count);

} // namespace sorvaline::Copy
