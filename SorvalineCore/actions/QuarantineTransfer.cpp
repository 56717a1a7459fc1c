/*
 * Carries out a list of moves as one unit. A step passes a same-volume test, an exclusive move
 * and, when it carries an identity, a look at what arrived at the target. The first failure hands
 * the steps recorded so far to the rollback, which then decides the outcome. Undoing runs against
 * the list order, so a later step may depend on an earlier one.
 */
#include "actions/QuarantineTransfer.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"

#include <cerrno>

namespace sorvaline {

QuarantineTransferOutcome QuarantineTransfer::perform(const std::vector<QuarantineStep>& steps) const
{
    std::vector<QuarantineStep> done;
    done.reserve(steps.size());
    for (const auto& step : steps) {
        // Tested per step, just before its move, so a later step on another volume undoes the earlier ones.
        const auto same = fileSystem.sameVolume(deletingLastComponent(step.source), deletingLastComponent(step.target));
        // A volume question that could not be answered is treated like a different volume.
        if (!same || !*same)
            return rollback(done, QuarantineError{QuarantineError::Kind::differentVolume, step.path});
        const auto moved = fileSystem.move({step.source, step.sourceFolder, step.sourceIdentity}, {step.target, step.targetFolder});
        if (!moved) {
            const std::int32_t code = moved.error().error;
            if (code == EXDEV)
                return rollback(done, QuarantineError{QuarantineError::Kind::differentVolume, step.path});
            return rollback(done, QuarantineError{QuarantineError::Kind::moveFailed, step.path, code});
        }
        // Recorded before the identity check below, so that a step which moved the wrong item is
        // itself among those undone.
        done.push_back(step);
        // The name may have been taken by another entry between the last check and the move.
        if (step.sourceIdentity) {
            const auto moved = step.targetFolder
                ? statusAt(step.targetFolder->fd(), lastComponent(step.target).c_str(), FollowLinks::no)
                : statusOf(step.target, FollowLinks::no);
            if (!moved || !(FileIdentity::of(moved->stat) == *step.sourceIdentity))
                return rollback(done, QuarantineError{QuarantineError::Kind::sourceMissing, step.path});
        }
    }
    return QuarantineTransferOutcome::completed();
}

QuarantineTransferOutcome QuarantineTransfer::rollback(const std::vector<QuarantineStep>& completed,
                                                       const QuarantineError& failure) const
{
    for (auto step = completed.rbegin(); step != completed.rend(); ++step) {
        // No identity is passed for the undo, since after a failed identity check the target holds
        // something other than the expected item. With steps A and B done, B goes back first; if
        // that fails, A stays moved too.
        if (!fileSystem.move({step->target, step->targetFolder}, {step->source, step->sourceFolder}))
            return QuarantineTransferOutcome::partiallyMoved(
                QuarantineError{QuarantineError::Kind::rollbackFailed, step->path});
    }
    return QuarantineTransferOutcome::rolledBack(failure);
}

} // namespace sorvaline
