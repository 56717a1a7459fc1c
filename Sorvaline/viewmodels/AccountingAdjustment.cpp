/*
 * Recomputes a disk split after bytes were freed or restored, working on a copy so the caller's
 * result is unchanged. Each change goes to the disk figures or to the quarantine, and overcount is
 * derived last from the new figures.
 */
#include "viewmodels/AccountingAdjustment.h"

#include <algorithm>

namespace sorvaline {

namespace {

// Quarantine 10 plus buckets of 50 and 60 against system data of 100 gives 20; a sum below system
// data gives 0.
std::int64_t overcountOf(const AccountingResult& result)
{
    std::int64_t sum = result.quarantine;
    for (const auto& [bucket, bytes] : result.buckets)
        sum += bytes;
    return std::max<std::int64_t>(sum - result.systemData, 0);
}

} // namespace

AccountingAdjustment AccountingAdjustment::freeing(const AccountingResult& result, std::int64_t bytes, Bucket bucket,
                                                   FreedDestination destination)
{
    if (bytes < 1)
        return {result, 0};
    AccountingResult next = result;
    std::int64_t& held = next.buckets[bucket];
    held -= std::min(held, bytes);
    std::int64_t moved = 0;
    if (destination == FreedDestination::disk) {
        // The cap keeps used from dropping below zero, and used plus free stays the same: 100 and
        // 20 with 30 freed become 70 and 50.
        moved = std::min(next.used, bytes);
        next.used -= moved;
        next.free += moved;
        next.systemData = std::max<std::int64_t>(next.systemData - moved, 0);
    } else {
        next.quarantine += bytes;
    }
    next.overcount = overcountOf(next);
    return {next, moved};
}

AccountingAdjustment AccountingAdjustment::restoring(const AccountingResult& result, std::int64_t bytes, Bucket bucket,
                                                     FreedDestination destination)
{
    if (bytes < 1)
        return {result, 0};
    AccountingResult next = result;
    next.buckets[bucket] += bytes;
    std::int64_t moved = 0;
    if (destination == FreedDestination::disk) {
        // Capped by free this time, so moved can be less than the bytes added to the bucket.
        moved = std::min(next.free, bytes);
        next.used += moved;
        next.free -= moved;
        next.systemData += moved;
    } else {
        next.quarantine = std::max<std::int64_t>(next.quarantine - bytes, 0);
    }
    next.overcount = overcountOf(next);
    return {next, moved};
}

} // namespace sorvaline
