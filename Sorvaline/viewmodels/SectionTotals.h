#pragma once
// The two sums a section page's header shows.
#include "model/SourceID.h"
#include "viewmodels/ScanTotals.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvaline {

struct SectionTotals {
    std::int64_t reclaimable = 0;
    std::int64_t locked = 0;

    // The listed sources' totals summed; none when no total belongs to one of them.
    static std::optional<SectionTotals> forSources(const std::optional<std::vector<SourceTotal>>& perSource,
                                                   const std::vector<SourceID>& sources);

    bool operator==(const SectionTotals&) const = default;
};

} // namespace sorvaline
