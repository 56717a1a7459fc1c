/*
 * Derives the disk breakdown from measured inputs by subtraction. Used space less the three known
 * parts gives the system data; what the ledger cannot explain of that goes to `notShown`, and an
 * excess goes to `overcount`. Differences are clamped at zero before they are stored.
 */
#include "system/AccountingResult.h"

#include "model/ByteCount.h"

#include <algorithm>

namespace sorvaline {

AccountingResult AccountingResult::derive(const AccountingInputs& inputs)
{
    const std::int64_t T = inputs.space.total;
    const std::int64_t A = inputs.space.available;
    const std::int64_t I = inputs.space.availableForImportantUsage;

    std::int64_t explained = 0;
    for (const auto& [bucket, bytes] : inputs.totals.byBucket)
        explained = saturatingAdd(explained, bytes);
    const std::int64_t Q = inputs.totals.quarantine;
    const std::int64_t O = inputs.totals.overcount;

    AccountingResult result;
    result.total = T;
    result.used = std::max<std::int64_t>(saturatingSub(T, I), 0);
    const std::int64_t parts
        = saturatingSub(saturatingSub(saturatingSub(result.used, inputs.macOS), inputs.apps), inputs.yourFiles);
    result.systemData = std::max<std::int64_t>(parts, 0);

    // With system data 200, explained 120, quarantine 30 and overcount 10, `rest` is 60 and joins
    // `notShown`. With 250 explained it is -70, so `notShown` gains nothing and `overcount`
    // becomes 80.
    const std::int64_t rest = saturatingAdd(saturatingSub(saturatingSub(result.systemData, explained), Q), O);
    // Buckets the ledger lacks are entered as 0, so readers find each one of `allBuckets`.
    for (Bucket bucket : allBuckets) {
        const auto found = inputs.totals.byBucket.find(bucket);
        result.buckets[bucket] = found == inputs.totals.byBucket.end() ? 0 : found->second;
    }
    result.buckets[Bucket::notShown] = saturatingAdd(result.buckets[Bucket::notShown], std::max<std::int64_t>(rest, 0));

    result.free = I;
    result.purgeable = std::max<std::int64_t>(saturatingSub(I, A), 0);
    result.overcount = saturatingAdd(O, std::max<std::int64_t>(saturatingSub(0, rest), 0));

    result.macOS = inputs.macOS;
    result.apps = inputs.apps;
    result.yourFiles = inputs.yourFiles;
    result.snapshotCount = inputs.snapshotCount;
    result.quarantine = Q;
    result.notShownReasons = inputs.reasons;
    result.partial = inputs.partial;
    result.reserved = std::max<std::int64_t>(inputs.space.reserved, 0);
    return result;
}

} // namespace sorvaline
