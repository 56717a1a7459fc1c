#pragma once
// One move of a quarantine entry that a purge left in place, and why.
#include "actions/QuarantinePurgeSkipReason.h"

#include <QString>
#include <QUuid>

namespace sorvaline {

struct QuarantinePurgeSkip {
    QUuid entryID;
    QuarantinePurgeSkipReason reason = QuarantinePurgeSkipReason::invalidEntry;
    QString path; // the stored path as recorded; empty for invalidEntry

    bool operator==(const QuarantinePurgeSkip&) const = default;
};

} // namespace sorvaline
