/*
 * Builds the sentences shown when an action, a removal check, the archive store, the deletion log
 * or the quarantine store refuses, fails or ends part-way, plus some notes for scan sources. Each
 * function hands an English sentence to detail::text, and that sentence is also its key in the
 * string tables, so a change of wording here needs the same change in the tables or the
 * translation is no longer found. The functions hold no state and decide nothing: the caller picks
 * the text that matches what has really happened. Values fill the placeholders in order, %@ for
 * strings, %d for qint32 and %lld for qint64.
 */
#include "texts/CopyActions.h"

#include "texts/CopyText.h"

namespace sorvaline::Copy {

using namespace Qt::StringLiterals;
using detail::appName;
using detail::text;

// Action checks and failures

QString noActionForItem() { return text(u"%@ has no action for this item. Nothing was changed."_s, {appName()}); }
// The closing "Nothing was changed." is a promise to the user, so this text fits only before the
// action has touched anything. The same holds for the other texts with such an ending.
QString actionCannotUndoneConfirm() { return text(u"This action cannot be undone. Confirm it to continue. Nothing was changed."_s); }
// %d goes with the qint32 argument, while the counts elsewhere in this file are qint64 with %lld.
// Placeholder and argument type have to change together.
QString commandExitCode(qint32 status) { return text(u"The command ended with exit code %d."_s, {status}); }
// The action has taken effect here and just its record is lost, so the text must not claim that
// nothing was changed.
QString actionFinishedButDeletion() { return text(u"The action finished, but the deletion log could not be saved."_s); }
QString partlyRemoved() { return text(u"Part of this was removed. The rest could not be removed."_s); }
QString itemLockedNothingChanged() { return text(u"This item is locked. Nothing was changed."_s); }
// Says "Nothing else" because the action that is already running may be changing the item at this
// moment.
QString actionItemAlreadyRunning() { return text(u"An action for this item is already running. Nothing else was changed."_s); }
QString itemChangedSinceScan() { return text(u"This item changed after the scan. Scan again to see it as it is now. Nothing was changed."_s); }
QString commandNotRun() { return text(u"%@ does not run this command. Nothing was changed."_s, {appName()}); }

// One tag and several tags are two separate keys, not plural forms of one. The tags arrive as a
// string, and a plural form is selected by an integer argument alone, so a list such as "a:1, b:2"
// could not select one.
QString dockerRemovedTag(const QString& tag) { return text(u"Docker removed the tag %@."_s, {tag}); }
QString dockerRemovedTags(const QString& tags) { return text(u"Docker removed the tags %@."_s, {tags}); }
// The reason is a clause that is placed after the colon and closed by the full stop of this
// sentence. With tag "a:1" and the reason from dockerContainerUsesIt() it reads "Docker kept a:1:
// a container uses it."
QString dockerKeptTag(const QString& tag, const QString& reason) { return text(u"Docker kept %@: %@."_s, {tag, reason}); }
// Starts in lower case and has no full stop because it ends up inside dockerKeptTag().
// dockerHadNoSuchTag() follows the same rule.
QString dockerContainerUsesIt() { return text(u"a container uses it"_s); }
QString dockerHadNoSuchTag() { return text(u"it no longer had that tag"_s); }
QString dockerImageStaysUnderAnotherTag() { return text(u"The image stays: Docker still holds it under another tag."_s); }
// No full stop follows the placeholder, since the quoted words bring their own punctuation or
// none.
QString dockerDidNotRemove(const QString& words) { return text(u"Docker did not remove it: %@"_s, {words}); }

// Removal checks

QString macOSNotAllowRemoved() { return text(u"macOS did not allow this to be removed. Nothing was removed."_s); }
QString folderHoldsAnotherDisk() { return text(u"This folder is on, or holds, another disk. Nothing was removed."_s); }
QString somethingUsingRightNow() { return text(u"Something is using this right now. Nothing was removed."_s); }
// Reports an unknown, not a finding: the removal is held back because use could not be ruled out.
// somethingUsingRightNow() is for use that was found.
QString couldNotCheckWhether() { return text(u"Could not check whether something is using this. Nothing was removed."_s); }
QString couldNotCheckWhetherBecause(const QString& reason)
{
    // Repeats the sentences of couldNotCheckWhether() inside a key of its own, so a change of
    // wording there has to be made here as well. The reason follows a full stop and must therefore
    // be a complete sentence, such as the one from processesHidden().
    return text(u"Could not check whether something is using this. Nothing was removed. %@"_s, {reason});
}
QString processCouldNotBeRead(const QString& command, const QString& pid)
{
    // The order is application, command, process id. The id is passed as a string, so it is shown
    // with plain digits and cannot select a plural form.
    return text(u"%@ may not look into \"%@\" (process %@), which may be using it. Close it and try again."_s, {appName(), command, pid});
}
QString unnamedProcessCouldNotBeRead(const QString& pid)
{
    // Has its own key so that a process without a readable name does not leave empty quotation
    // marks in the sentence.
    return text(u"%@ may not look into process %@, which may be using it. Close it and try again."_s, {appName(), pid});
}
QString processHoldingCouldNotBePlaced(const QString& command, const QString& pid)
{
    // Differs from processCouldNotBeRead(): here the process could be looked into, but the place
    // of one file it holds stayed unknown, so that file may still belong to the item.
    return text(u"%@ could not tell where a file that \"%@\" (process %@) holds lies, so it may be using it. Close it and try again."_s, {appName(), command, pid});
}
QString unnamedProcessHoldingCouldNotBePlaced(const QString& pid)
{
    return text(u"%@ could not tell where a file that process %@ holds lies, so it may be using it. Close it and try again."_s, {appName(), pid});
}
QString processesHidden() { return text(u"This system hides some running programs from %@, and one of them may be using it."_s, {appName()}); }
// "It" is the item being checked. The text leans on a sentence before it, as
// couldNotCheckWhetherBecause() supplies, and so does not repeat that nothing was removed.
QString couldNotWatchDuringCheck() { return text(u"It could not be watched for changes during the check. Editors and file watchers use up the watches the system allows: close one and try again."_s); }
QString processListCouldNotRead() { return text(u"The list of running programs could not be read."_s); }
QString mountsCouldNotRead() { return text(u"Where it lies among the mounted file systems could not be worked out."_s); }
QString overlayMayBeBuiltOnIt() { return text(u"A mounted file system, such as a container's, may be built on it, and its folders could not be checked."_s); }
// Asks for another try because the cause is movement during the check, which may have settled by
// then, and not a lasting property of the item.
QString keptChangingDuringCheck() { return text(u"It, or the programs and mounts around it, kept changing during the check. Try again."_s); }
QString notAFileOrFolder() { return text(u"It is not a file or folder that can be reached."_s); }
QString checkStoppedOnError() { return text(u"The check stopped on an unexpected error."_s); }
QString itemMovedAsideTo(const QString& path)
{
    // The path is where the item lies now, and without it the user could not find the item again.
    // "Nothing was removed" still holds, because the content exists under that path although its
    // old place is empty.
    return text(u"This item changed after the scan. It was moved aside to %@ and could not be moved back. Nothing was removed."_s, {path});
}
QString repositorySettingsRunCommands() { return text(u"This repository's own settings run commands during a git check, so the worktree was not removed. Nothing was changed."_s); }
// Covers settings that could not be read at all, while repositorySettingsRunCommands() covers
// settings that were read and found to run commands. Both leave the worktree in place.
QString settingsRepositoryCouldNot() { return text(u"The settings of this repository could not be checked, so the worktree was not removed. Nothing was changed."_s); }

// Notes shared by the scan sources

QString shownForInformation() { return text(u"Shown for information. %@ does not remove it."_s, {appName()}); }
QString filesCouldNotRead() { return text(u"Some files here could not be read. Grant Full Disk Access to include it."_s); }
QString usedLast24Hours() { return text(u"Used in the last 24 hours. It becomes available after a day without changes."_s); }
// The 7 days are written into the key and not passed in, so a different quarantine period means a
// new key here and in the other texts that name the period.
QString restoreWithin7Days() { return text(u"Restore it from quarantine within 7 days."_s); }

// Archive store

QString fileNoLongerLocation() { return text(u"The file is no longer at this location. Nothing was archived."_s); }
// The refusals of the archive store end in "Nothing was archived." and those of the quarantine
// store in "Nothing was moved." That is why near twins such as itemListsLocationTwice() and
// itemListsLocationTwiceNothing() exist side by side.
QString locationCannotMoveArchive() { return text(u"This location cannot move to an archive. Nothing was archived."_s); }
QString locationLinkNothingArchived() { return text(u"This location is a link. Nothing was archived."_s); }
QString locationAnotherDiskNothingArchived() { return text(u"This location is on another disk than the archive folder. Nothing was archived."_s); }
QString locationInsideArchiveFolder() { return text(u"This location is inside the archive folder or contains it. Nothing was archived."_s); }
QString itemListsLocationTwice() { return text(u"This item lists the same location twice. Nothing was archived."_s); }
// The 1 is part of the wording. Without an argument there is no count to select a plural form, so
// another number would need a text with a %lld placeholder.
QString itemContains1File() { return text(u"This item contains 1 file that cannot go into an archive. Nothing was archived."_s); }
QString oneFolderItemCould() { return text(u"1 folder of this item could not be read. Nothing was archived."_s); }
QString archiveFolderCannotUsed() { return text(u"The archive folder cannot be used. Nothing was archived."_s); }
// This text and the next three promise that the original files are in their place. They fit a
// failure before any original is deleted, or after all have been put back.
QString oneArchiveCouldNot() { return text(u"1 archive could not be created. All files of this item are in their place."_s); }
QString oneArchiveCouldNotRead() { return text(u"1 archive could not be read back. All files of this item are in their place."_s); }
QString oneArchiveCouldNotWritten() { return text(u"1 archive could not be written to disk. All files of this item are in their place."_s); }
QString oneFileChangedArchived() { return text(u"1 file changed while it was archived. All files of this item are in their place."_s); }
QString archiveSavedHoldsFull(qint64 count)
{
    // For a deletion that got part of the way: the count is the number of locations that still
    // hold something. The key is worded for several, and the singular comes from the plural form
    // that the count selects in the tables.
    return text(u"The archive is saved and holds a full copy. %lld locations are still on disk, in full or in part. You can keep them. To restore from the archive later, first move them out of these locations."_s, {count});
}
QString archiveSavedHoldsFullCopy(qint64 count)
{
    // The counterpart for a deletion that removed nothing, which is why it says so outright.
    // Choosing between the two texts is up to the caller, as the count alone cannot tell them
    // apart.
    return text(u"The archive is saved and holds a full copy. Nothing was deleted, and %lld locations are still on disk. You can keep them. To restore from the archive later, first move them out of these locations."_s, {count});
}
QString oneArchiveChangedFiles() { return text(u"1 archive changed before the files were deleted. All files of this item are in their place."_s); }
QString oneArchiveFileItemChanged() { return text(u"1 archive file of this item changed after it was saved. Nothing was restored."_s); }
// The archives exist at this point, so this is not worded as a failed archiving. The missing part
// is the saved list.
QString archivesCreatedButArchive() { return text(u"The archives were created, but the archive list could not be saved. %@ corrects the list the next time it opens."_s, {appName()}); }
QString oneArchiveFileItem() { return text(u"1 archive file of this item is no longer in the archive folder. Nothing was restored."_s); }
QString oneArchiveCouldNotOpened() { return text(u"1 archive could not be opened. Nothing was restored."_s); }
// Ends in "moved" and not "restored" because that wording suits a restore from the archive and one
// from quarantine alike.
QString fileAlreadyExistsOriginal() { return text(u"A file already exists at the original location. Nothing was moved."_s); }
QString originalLocationInsideArchive() { return text(u"The original location is inside the archive folder. Nothing was restored."_s); }
QString folder1FileCould() { return text(u"The folder for 1 file could not be created again. Nothing was moved."_s); }
QString originalLocationAnotherDisk() { return text(u"The original location is on another disk than the archive folder. Nothing was restored."_s); }
QString oneFileCouldNot() { return text(u"1 file could not be moved back. The archive is unchanged."_s); }
// Some files may be back in their old place already, so the text does not say that nothing was
// restored. It points to the kept archive files and the entry instead.
QString filesCouldNotMoved() { return text(u"Some files could not be moved back. The archive files are kept, and the archive list shows this entry."_s); }
QString filesRestoredButArchive() { return text(u"The files were restored, but the archive list could not be saved. %@ corrects the list the next time it opens."_s, {appName()}); }
QString itemLockedNothingArchived() { return text(u"This item is locked. Nothing was archived."_s); }
QString itemNotMoveArchive() { return text(u"This item does not move to an archive. Nothing was archived."_s); }
QString itemListsNoFiles() { return text(u"This item lists no files. Nothing was archived."_s); }
// "Nothing else is deleted" leaves room for files that went before the damage was noticed. A plain
// "Nothing was deleted" could be untrue here.
QString archiveIncomplete() { return text(u"This archive is not complete: 1 or more archive files are missing or changed. Nothing else is deleted, and the archive list shows this entry."_s); }
QString anotherArchiveActionRunning() { return text(u"Another archive action is running. Nothing was changed."_s); }
QString itemNotArchiveList() { return text(u"This item is not in the archive list."_s); }
QString archiveCannotRestoredCurrent() { return text(u"This archive cannot be restored in its current state. Nothing was restored."_s); }
QString archiveListCouldNot() { return text(u"The archive list could not be read. Nothing was changed."_s); }
QString archiveListCouldNotSaved() { return text(u"The archive list could not be saved."_s); }

// Deletion log

QString deletionLogNotAccept() { return text(u"The deletion log does not accept this record type."_s); }
// The number is a position in the log and not an amount. It is passed as qint64 to match %lld.
QString lineDeletionLogCould(qint64 line) { return text(u"Line %lld of the deletion log could not be read. Nothing was changed."_s, {line}); }
QString deletionLogCouldNot() { return text(u"The deletion log could not be read."_s); }
QString deletionLogCouldNotSaved() { return text(u"The deletion log could not be saved."_s); }

// Quarantine store

QString fileNoLongerLocationNothing() { return text(u"The file is no longer at this location. Nothing was moved."_s); }
QString locationCannotMoveQuarantine() { return text(u"This location cannot move to quarantine. Nothing was moved."_s); }
// Concerns the target of a restore, whereas locationCannotMoveQuarantine() concerns the source of
// a move into quarantine.
QString locationCannotRestoredTo() { return text(u"This location cannot be restored to. Nothing was moved."_s); }
QString locationInsideQuarantineFolder() { return text(u"This location is inside the quarantine folder or contains it. Nothing was moved."_s); }
QString itemListsLocationTwiceNothing() { return text(u"This item lists the same location twice. Nothing was moved."_s); }
QString quarantineFolderAnotherDisk() { return text(u"The quarantine folder is on another disk. Nothing was moved."_s); }
// Shares its reason with quarantineFolderDiskCannotUsed(). This one closes a refused move and the
// other one an entry left behind while emptying, so the two endings must not be swapped.
QString quarantineFolderDiskCannot() { return text(u"The quarantine folder on this disk cannot be used: the disk is read-only or access is not allowed. Nothing was moved."_s); }
QString diskFilesNotConnected() { return text(u"The disk with these files is not connected. Nothing was moved."_s); }
QString diskFullNothingMoved() { return text(u"The disk is full. Nothing was moved."_s); }
QString oneFileCouldNotMoved() { return text(u"1 file could not be moved. All files of this item are in their place."_s); }
// For a move whose undoing failed too, so files may lie in both places and the list is what tells
// where. When the undoing succeeded, oneFileCouldNotMoved() is the matching text.
QString filesCouldNotMovedBack() { return text(u"Some files could not be moved back. The quarantine list shows where each file is."_s); }
QString oneFileItemNo() { return text(u"1 file of this item is no longer in quarantine. Nothing was moved."_s); }
// Speaks for the whole request with "Nothing was deleted", while
// pathQuarantineListOutsideQuarantine() speaks for a single entry, as others may have been deleted
// by then.
QString pathQuarantineListOutside() { return text(u"A path in the quarantine list is outside the quarantine folder. Nothing was deleted."_s); }
QString filesMovedButQuarantine() { return text(u"The files were moved, but the quarantine list could not be saved. %@ corrects the list the next time it opens."_s, {appName()}); }
QString quarantineDeletedListUnsaved() { return text(u"The files were deleted, but the quarantine list could not be saved. %@ corrects the list the next time it opens."_s, {appName()}); }
QString itemLockedNothingMoved() { return text(u"This item is locked. Nothing was moved."_s); }
QString itemNotMoveQuarantine() { return text(u"This item does not move to quarantine. Nothing was moved."_s); }
QString itemListsNoFilesNothing() { return text(u"This item lists no files. Nothing was moved."_s); }
QString itemNotQuarantineList() { return text(u"This item is not in the quarantine list."_s); }
QString filesItemNotQuarantine() { return text(u"Some files of this item are not in quarantine. Nothing was restored."_s); }
QString quarantineListCouldNotRead() { return text(u"The quarantine list could not be read. Nothing was changed."_s); }
QString quarantineListCouldNotSaved() { return text(u"The quarantine list could not be saved."_s); }
// Zero is a valid number of days by this wording; a negative one is what it turns down.
QString daysMustBeZeroOrMore() { return text(u"The number of days must be 0 or more."_s); }

// Entries left in place while emptying the quarantine, and the restore outcome

QString diskFilesNotConnectedEntry() { return text(u"The disk with these files is not connected. The entry stays in the list."_s); }
QString quarantineFolderDiskCannotUsed() { return text(u"The quarantine folder on this disk cannot be used: the disk is read-only or access is not allowed. The entry stays in the list."_s); }
QString pathQuarantineListOutsideQuarantine() { return text(u"A path in the quarantine list is outside the quarantine folder. This entry was not deleted."_s); }
QString oneFileQuarantineCould() { return text(u"1 file in quarantine could not be deleted. Its entry stays in the list."_s); }
QString entryListsNoFiles() { return text(u"This entry lists no files. It stays in the list."_s); }
// Offers no restore, unlike the texts above, because part of the content is gone. The remaining
// way forward is to delete the rest.
QString emptyingStoppedPartWay() { return text(u"Emptying stopped part-way: part of this item is deleted already, so it can't be restored. The size shows what is left; Empty Now deletes it."_s); }
// With a count of 3 it reads "Restored. 3 folders that were no longer there were created again." A
// count of 0 would give an odd sentence, so it suits a restore that had to create at least one
// folder.
QString restoredFoldersRecreated(qint64 count) { return text(u"Restored. %lld folders that were no longer there were created again."_s, {count}); }

} // namespace sorvaline::Copy
