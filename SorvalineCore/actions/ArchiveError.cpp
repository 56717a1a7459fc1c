/*
 * Picks the user-facing sentence for an archive failure from the Copy texts by its kind alone. The
 * single path an error may carry is not part of the sentence, so a caller that wants to name the
 * location reads it from the error. Nothing here logs or changes state.
 */
#include "actions/ArchiveError.h"

#include "texts/CopyActions.h"

namespace sorvaline {

// Works for a default-constructed error too, which carries manifestUnreadable and so reads as a
// list that could not be loaded.
QString ArchiveError::description() const
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a Kind added without a sentence.
    switch (kind) {
    case Kind::sourceMissing: return Copy::fileNoLongerLocation();
    case Kind::protectedPath: return Copy::locationCannotMoveArchive();
    case Kind::symlinkSource: return Copy::locationLinkNothingArchived();
    case Kind::overlapsArchiveRoot: return Copy::locationInsideArchiveFolder();
    case Kind::overlappingPaths: return Copy::itemListsLocationTwice();
    case Kind::unsupportedFile: return Copy::itemContains1File();
    case Kind::sourceUnreadable: return Copy::oneFolderItemCould();
    case Kind::rootUnavailable: return Copy::archiveFolderCannotUsed();
    case Kind::zipFailed: return Copy::oneArchiveCouldNot();
    case Kind::verifyFailed: return Copy::oneArchiveCouldNotRead();
    case Kind::zipNotDurable: return Copy::oneArchiveCouldNotWritten();
    case Kind::sourceChanged: return Copy::oneFileChangedArchived();
    case Kind::sourceOnAnotherDisk: return Copy::locationAnotherDiskNothingArchived();
    // The number comes from paths, which only the QStringList constructor fills. Three remaining
    // originals pass 3; an error built with a single path would pass 0.
    case Kind::originalsRemain: return Copy::archiveSavedHoldsFull(paths.size());
    case Kind::nothingDeleted: return Copy::archiveSavedHoldsFullCopy(paths.size());
    case Kind::zipChanged: return Copy::oneArchiveChangedFiles();
    case Kind::archiveChanged: return Copy::oneArchiveFileItemChanged();
    case Kind::archivedButNotRecorded: return Copy::archivesCreatedButArchive();
    case Kind::archiveMissing: return Copy::oneArchiveFileItem();
    case Kind::extractFailed: return Copy::oneArchiveCouldNotOpened();
    case Kind::restoreTargetExists: return Copy::fileAlreadyExistsOriginal();
    case Kind::restoreTargetProtected: return Copy::originalLocationInsideArchive();
    case Kind::restoreFolderFailed: return Copy::folder1FileCould();
    case Kind::differentVolume: return Copy::originalLocationAnotherDisk();
    case Kind::moveFailed: return Copy::oneFileCouldNot();
    case Kind::rollbackFailed: return Copy::filesCouldNotMoved();
    case Kind::restoredButNotRecorded: return Copy::filesRestoredButArchive();
    case Kind::itemLocked: return Copy::itemLockedNothingArchived();
    case Kind::notArchiveAction: return Copy::itemNotMoveArchive();
    case Kind::noFiles: return Copy::itemListsNoFiles();
    case Kind::archiveIncomplete: return Copy::archiveIncomplete();
    case Kind::busy: return Copy::anotherArchiveActionRunning();
    case Kind::entryNotFound: return Copy::itemNotArchiveList();
    case Kind::entryNotRestorable: return Copy::archiveCannotRestoredCurrent();
    case Kind::manifestUnreadable: return Copy::archiveListCouldNot();
    case Kind::manifestWriteFailed: return Copy::archiveListCouldNotSaved();
    }
    // Reached only when kind holds a value outside the enumeration, as every case above returns;
    // the result is then a null QString.
    return {};
}

} // namespace sorvaline
