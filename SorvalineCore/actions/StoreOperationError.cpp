/*
 * Words the refusal shown when the store lock stayed taken; `kind` is not consulted, as busy is
 * its one value.
 */
#include "actions/StoreOperationError.h"

#include "texts/Copy.h"

namespace sorvaline {

QString StoreOperationError::errorDescription() const
{
    return Copy::localizedLabel(
        QStringLiteral("Another window or command is working on the quarantine or archive. Try again in a moment."));
}

} // namespace sorvaline
