#pragma once
// One share of the bytes an applied item freed: where it went and whether it can come back.
#include "actions/ActionOutcome.h"
#include "model/ScanItem.h"

#include <cstdint>
#include <vector>

namespace sorvaline {

// disk: gone from the disk (also when an archive of it exists); quarantine: still on the disk, in the
// quarantine folder.
enum class FreedDestination { disk, quarantine };

struct FreedPart {
    std::int64_t bytes = 0;
    FreedDestination destination = FreedDestination::disk;
    bool restorable = false;

    static std::vector<FreedPart> droppingEmpty(const std::vector<FreedPart>& parts);
    // Empty parts already dropped.
    static std::vector<FreedPart> fromOutcome(const ActionOutcome& outcome, const ScanItem& item);

    bool operator==(const FreedPart&) const = default;
};

} // namespace sorvaline
