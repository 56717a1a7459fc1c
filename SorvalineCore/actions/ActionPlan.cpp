/*
 * Gives each plan the fixed word its log records carry; archive is the untested last case.
 */
#include "actions/ActionPlan.h"

namespace sorvaline {

QString ActionPlan::deletionLogKind() const
{
    if (is<Command>())
        return QStringLiteral("command");
    if (is<RemoveRegenerable>())
        return QStringLiteral("direct");
    if (is<Quarantine>())
        return QStringLiteral("quarantine");
    return QStringLiteral("archive");
}

} // namespace sorvaline
