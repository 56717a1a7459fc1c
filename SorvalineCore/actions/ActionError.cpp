/*
 * Picks the user's sentence for each kind of action error, wraps a plain outcome for the log
 * failure, and compares errors with their payloads.
 */
#include "actions/ActionError.h"

#include "actions/ActionOutcome.h"

#include "texts/CopyActions.h"

namespace sorvaline {

QString ActionError::description() const
{
    switch (kind) {
    case Kind::locked:
    case Kind::keptByDocker: return reason;
    case Kind::commandFailed: return Copy::commandExitCode(status);
    case Kind::logFailed: return Copy::actionFinishedButDeletion();
    case Kind::partiallyRemoved: return Copy::partlyRemoved();
    case Kind::irreversibleNotConfirmed: return Copy::actionCannotUndoneConfirm();
    }
    return {};
}

ActionError ActionError::logFailed(const ActionOutcome& outcome)
{
    return logFailed(std::make_shared<const ActionOutcome>(outcome));
}

bool ActionError::operator==(const ActionError& other) const
{
    // The pointers are compared first, so two null outcomes, or one shared outcome, are equal
    // without a dereference; a null one against a set one is unequal.
    const bool sameOutcome = outcome == other.outcome || (outcome && other.outcome && *outcome == *other.outcome);
    return kind == other.kind && reason == other.reason && status == other.status
        && standardError == other.standardError && bytes == other.bytes && tagsRemoved == other.tagsRemoved
        && sameOutcome;
}

} // namespace sorvaline
