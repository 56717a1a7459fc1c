#include "actions/ActionError.h"

#include "texts/CopyActions.h"

namespace sorvaline {

QString ActionError::description() const
{
    switch (kind) {
    case Kind::locked: return reason;
    case Kind::commandFailed: return Copy::commandExitCode(status);
    case Kind::logFailed: return Copy::actionFinishedButDeletion();
    case Kind::partiallyRemoved: return Copy::partlyRemoved();
    case Kind::irreversibleNotConfirmed: return Copy::actionCannotUndoneConfirm();
    }
    return {};
}

} // namespace sorvaline
