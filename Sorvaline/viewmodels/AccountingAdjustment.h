#pragma once
// The disk split adjusted in place for bytes the application freed or gave back, until the next
// measurement replaces it.
#include "model/Bucket.h"
#include "system/AccountingResult.h"
#include "viewmodels/FreedPart.h"

#include <cstdint>

namespace sorvaline {

struct AccountingAdjustment {
    AccountingResult result;
    std::int64_t moved = 0; // shifted between used and free; 0 for the quarantine

    static AccountingAdjustment freeing(const AccountingResult& result, std::int64_t bytes, Bucket bucket,
                                        FreedDestination destination);
    static AccountingAdjustment restoring(const AccountingResult& result, std::int64_t bytes, Bucket bucket,
                                          FreedDestination destination);

    bool operator==(const AccountingAdjustment&) const = default;
};

} // namespace sorvaline
