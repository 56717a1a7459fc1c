/*
 * Picks the user-facing text for each error kind; only the corrupt-line text takes a value, and
 * the refused kind is not passed on.
 */
#include "actions/DeletionLogError.h"

#include "texts/CopyActions.h"

namespace sorvaline {

QString DeletionLogError::description() const
{
    switch (kind) {
    case Kind::invalidKind: return Copy::deletionLogNotAccept();
    case Kind::corruptLine: return Copy::lineDeletionLogCould(line);
    case Kind::unreadable: return Copy::deletionLogCouldNot();
    case Kind::writeFailed: return Copy::deletionLogCouldNotSaved();
    }
    return {};
}

} // namespace sorvaline
