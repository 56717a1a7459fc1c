#pragma once
// Items checked against the latest report before a batch acts on them.
#include "model/ScanItem.h"
#include "model/ScanReport.h"

#include <optional>
#include <vector>

namespace sorvaline {

// The items that still match the report, as the report has them now, and those that changed.
struct RevalidatedItems {
    std::vector<ScanItem> current;
    std::vector<ScanItem> changed;
};
RevalidatedItems revalidateItems(const std::vector<ScanItem>& items, const std::optional<ScanReport>& report);

} // namespace sorvaline
