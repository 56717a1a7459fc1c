#include "actions/ActionPlan.h"

namespace sorvaline {

QString ActionPlan::deletionLogKind() const
{
    switch (value.index()) {
    case 0: return QStringLiteral("command");
    case 1: return QStringLiteral("direct");
    case 2: return QStringLiteral("quarantine");
    case 3: return QStringLiteral("archive");
    }
    return {};
}

} // namespace sorvaline
