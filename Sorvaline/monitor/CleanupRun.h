#pragma once
// What one scheduled cleanup did.
#include "monitor/CleanupTotals.h"

namespace sorvaline {

struct CleanupRun {
    CleanupTotals quarantined;
    CleanupTotals archived;
    qint64 skipped = 0;
    // Stopped because the quarantine and archive stores were busy.
    bool stoppedBusy = false;

    static CleanupRun empty() { return {}; }

    bool operator==(const CleanupRun&) const = default;
};

} // namespace sorvaline
