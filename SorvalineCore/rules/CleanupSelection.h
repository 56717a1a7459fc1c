#pragma once
// Picks the items that the daily cleanup may act on unattended: unlocked, reversible, moved to quarantine
// or the archive, and matched by at least one cleanup rule.
#include "rules/CleanupRule.h"
#include "scan/ScanReport.h"

#include <QDateTime>

#include <vector>

namespace sorvaline {

class CleanupSelection {
public:
    CleanupSelection() = delete;

    // In the report's order, each item at most once; a day is a fixed 86,400 seconds.
    static std::vector<ScanItem> eligibleItems(const ScanReport& report, const std::vector<CleanupRule>& rules,
                                               const QDateTime& now);
};

} // namespace sorvaline
