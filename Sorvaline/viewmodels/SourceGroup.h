#pragma once
// A report's items, one group per source, filtered and sorted as the section pages list them.
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "model/SourceID.h"
#include "viewmodels/ItemFilter.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace sorvaline {

struct SourceGroup {
    SourceID source = SourceID::claudeCode;
    std::vector<ScanItem> items; // never empty

    bool operator==(const SourceGroup&) const = default;
};

// Largest first, scan order on ties; worktrees first by the tool that made them.
std::vector<SourceGroup> makeSourceGroups(const std::optional<ScanReport>& report, const std::vector<SourceID>& sources,
                                          const ItemFilter& filter, const QDateTime& date);

} // namespace sorvaline
