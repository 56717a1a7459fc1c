#pragma once
// Folds measured regions that nest or repeat into per-bucket totals in which every byte counts once.
#include "system/LedgerKey.h"
#include "system/LedgerRegion.h"
#include "system/LedgerTotals.h"

#include <filesystem>
#include <vector>

namespace sorvaline {

namespace ByteLedger {

// Regions at or below an excluded path leave the ledger; the order of the regions decides only
// which of two equal-priority regions for one folder stays (the first). Two paths are one folder when
// their names match as `matching` says.
LedgerTotals totals(const std::vector<LedgerRegion>& regions,
                    const std::vector<std::filesystem::path>& excluded,
                    NameMatching matching = platformNameMatching);
// The same for regions keyed already under the platform's matching, `keys[i]` for `regions[i]`.
LedgerTotals totals(const std::vector<LedgerRegion>& regions, std::vector<LedgerKey> keys,
                    const std::vector<std::filesystem::path>& excluded);

} // namespace ByteLedger

} // namespace sorvaline
