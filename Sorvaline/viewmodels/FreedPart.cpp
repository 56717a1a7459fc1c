/*
 * Splits the size of an applied item into parts by destination, choosing the split by the type of
 * outcome. Parts under one byte are dropped at the end, so the branches may push zero or negative
 * amounts.
 */
#include "viewmodels/FreedPart.h"

#include <algorithm>

namespace sorvaline {

std::vector<FreedPart> FreedPart::droppingEmpty(const std::vector<FreedPart>& parts)
{
    std::vector<FreedPart> kept;
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(kept), [](const FreedPart& p) { return p.bytes >= 1; });
    return kept;
}

std::vector<FreedPart> FreedPart::fromOutcome(const ActionOutcome& outcome, const ScanItem& item)
{
    const std::int64_t size = item.size;
    std::vector<FreedPart> parts;
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ActionOutcome::Quarantined>) {
                parts.push_back({size, FreedDestination::quarantine, true});
            } else if constexpr (std::is_same_v<T, ActionOutcome::Archived>) {
                // The archive still takes up space, so only the difference counts: 100 bytes
                // archived into 30 free 70. An archive as large as the item or larger leaves no
                // part.
                parts.push_back({size - value.entry.bytesAfter, FreedDestination::disk, true});
            } else if constexpr (std::is_same_v<T, ActionOutcome::Deleted>) {
                parts.push_back({value.bytes, FreedDestination::disk, false});
            } else if constexpr (std::is_same_v<T, ActionOutcome::CommandRan>) {
                parts.push_back({size, FreedDestination::disk, false});
            } else {
                // The kept bytes are capped at the scanned size, so both parts add up to it: 100
                // scanned with 30 kept gives 30 and 70, with 130 kept 100 and 0.
                const std::int64_t scanned = std::max<std::int64_t>(size, 0);
                const std::int64_t kept = value.kept ? std::max<std::int64_t>(value.kept->bytes, 0) : 0;
                const std::int64_t quarantined = std::min(scanned, kept);
                parts.push_back({quarantined, FreedDestination::quarantine, true});
                parts.push_back({scanned - quarantined, FreedDestination::disk, false});
            }
        },
        outcome.value);
    return droppingEmpty(parts);
}

} // namespace sorvaline
