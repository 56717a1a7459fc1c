#pragma once
// Picks the items that the daily cleanup may act on unattended: unlocked, reversible, moved to quarantine
// or the archive, and matched by at least one cleanup rule.
#include "model/ScanReport.h"
#include "rules/CleanupRule.h"

#include <QDateTime>

#include <vector>

namespace sorvaline {

namespace CleanupSelection {

// In the report's order, each item at most once; a day is a fixed 86,400 seconds.
std::vector<ScanItem> eligibleItems(const ScanReport& report, const std::vector<CleanupRule>& rules,
                                    const QDateTime& now);

} // namespace CleanupSelection

} // namespace sorvaline
