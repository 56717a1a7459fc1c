#pragma once
// A scan's figures for the screens: reclaimable and locked bytes overall and per source.
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "model/SourceID.h"

#include <cstdint>
#include <vector>

namespace sorvaline {

struct SourceTotal {
    SourceID source = SourceID::claudeCode;
    std::int64_t reclaimable = 0; // counted among this source's items alone
    std::int64_t locked = 0;
    int itemCount = 0; // every item, locked and show-only included

    static SourceTotal make(SourceID source, const std::vector<ScanItem>& items);

    bool operator==(const SourceTotal&) const = default;
};

struct ScanTotals {
    std::int64_t reclaimable = 0;
    std::int64_t locked = 0;
    std::vector<SourceTotal> perSource; // one per source with a result, in SourceID order

    static ScanTotals fromReport(const ScanReport& report);

    bool operator==(const ScanTotals&) const = default;
};

// One entry per listed source that has items among the given ones, in the order listed.
std::vector<SourceTotal> sourceTotals(const std::vector<ScanItem>& items, const std::vector<SourceID>& sources);

} // namespace sorvaline
