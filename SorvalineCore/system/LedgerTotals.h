#pragma once
// What the byte ledger makes of its regions: every byte counted once, in its innermost region.
#include "model/Bucket.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace sorvaline {

struct LedgerTotals {
    // A key for every bucket that labels a kept region, even with a sum of 0.
    std::map<Bucket, std::int64_t> byBucket;
    std::int64_t quarantine = 0;
    // Bytes that nested regions claim beyond what their enclosing region measured.
    std::int64_t overcount = 0;
    // Kept regions whose measurement was partial, sorted.
    std::vector<std::filesystem::path> partialRegions;

    bool operator==(const LedgerTotals&) const = default;
};

} // namespace sorvaline
