#pragma once
// The measured facts from which the disk breakdown is derived.
#include "model/NotShownReason.h"
#include "system/DiskSpace.h"
#include "system/LedgerTotals.h"

#include <cstdint>
#include <vector>

namespace sorvaline {

struct AccountingInputs {
    DiskSpace space;
    std::int64_t macOS = 0;
    std::int64_t apps = 0;
    std::int64_t yourFiles = 0;
    LedgerTotals totals;
    std::vector<NotShownReason> reasons; // already in declaration order
    std::int64_t snapshotCount = 0;
    bool partial = false;

    bool operator==(const AccountingInputs&) const = default;
};

} // namespace sorvaline
