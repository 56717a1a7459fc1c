#pragma once
// One measured folder or file handed to the byte ledger, with the label its own bytes belong to.
#include "model/Bucket.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sorvaline {

struct LedgerRegion {
    std::filesystem::path path;
    std::int64_t bytes = 0;       // the whole subtree; negative counts as 0
    std::optional<Bucket> bucket; // none: the region is quarantine
    bool partial = false;
    std::int64_t priority = 0;    // of two regions for one folder, the higher wins

    bool operator==(const LedgerRegion&) const = default;
};

} // namespace sorvaline
