/*
 * Maps an error of the quarantine store to the sentence shown to the user. The kind alone decides,
 * except for a failed move, where the POSIX code is looked at too. The path and the purge report
 * are not read here, so a caller that needs them takes them from the error itself.
 */
#include "actions/QuarantineError.h"

#include "files/SystemCallError.h"
#include "texts/CopyActions.h"

namespace sorvaline {

QString QuarantineError::description() const
{
    // Each kind has its own case and there is no default, so a compiler that warns about unhandled
    // enumerators catches a new kind without a sentence; a value outside the enum gives an empty
    // text.
    switch (kind) {
    case Kind::sourceMissing: return Copy::fileNoLongerLocationNothing();
    case Kind::protectedPath: return Copy::locationCannotMoveQuarantine();
    case Kind::overlapsQuarantineRoot: return Copy::locationInsideQuarantineFolder();
    case Kind::overlappingPaths: return Copy::itemListsLocationTwiceNothing();
    case Kind::differentVolume: return Copy::quarantineFolderAnotherDisk();
    case Kind::rootUnavailable: return Copy::quarantineFolderDiskCannot();
    case Kind::diskNotConnected: return Copy::diskFilesNotConnected();
    case Kind::diskFull: return Copy::diskFullNothingMoved();
    case Kind::moveFailed:
        // A move that failed for lack of space gets the same sentence as diskFull, so the user
        // hears about the disk and not about one file.
        return SystemCallError::isNoSpace(code) ? Copy::diskFullNothingMoved() : Copy::oneFileCouldNotMoved();
    case Kind::rollbackFailed: return Copy::filesCouldNotMovedBack();
    case Kind::restoreTargetExists: return Copy::fileAlreadyExistsOriginal();
    case Kind::restoreTargetRefused: return Copy::locationCannotRestoredTo();
    case Kind::storedMissing: return Copy::oneFileItemNo();
    case Kind::storedOutsideQuarantine: return Copy::pathQuarantineListOutside();
    case Kind::movedButNotRecorded: return Copy::filesMovedButQuarantine();
    case Kind::restoreFolderFailed: return Copy::folder1FileCould();
    case Kind::manifestSaveFailed: return Copy::quarantineDeletedListUnsaved();
    case Kind::itemLocked: return Copy::itemLockedNothingMoved();
    case Kind::notQuarantineAction: return Copy::itemNotMoveQuarantine();
    case Kind::noFiles: return Copy::itemListsNoFilesNothing();
    case Kind::entryNotFound: return Copy::itemNotQuarantineList();
    case Kind::entryNotRestorable: return Copy::filesItemNotQuarantine();
    case Kind::manifestUnreadable: return Copy::quarantineListCouldNotRead();
    case Kind::manifestWriteFailed: return Copy::quarantineListCouldNotSaved();
    case Kind::invalidAge: return Copy::daysMustBeZeroOrMore();
    }
    return {};
}

} // namespace sorvaline
