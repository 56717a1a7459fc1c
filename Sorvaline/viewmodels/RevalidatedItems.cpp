/*
 * Compares items with a scan report and splits them into those that still match it and those that
 * do not, each part in input order.
 */
#include "viewmodels/RevalidatedItems.h"

#include "vocabulary/ItemSelection.h"

#include <unordered_map>

namespace sorvaline {

RevalidatedItems revalidateItems(const std::vector<ScanItem>& items, const std::optional<ScanReport>& report)
{
    RevalidatedItems split;
    if (!report) {
        split.changed = items;
        return split;
    }
    std::unordered_map<QString, ScanItem> fresh;
    // try_emplace keeps the first item when an id repeats.
    for (ScanItem& item : report->items())
        fresh.try_emplace(item.id, std::move(item));
    for (const ScanItem& item : items) {
        const auto it = fresh.find(item.id);
        const bool matches = it != fresh.end() && isActionable(it->second) && item.safety == it->second.safety
            && !item.lockReason && item.action == it->second.action && item.irreversible == it->second.irreversible;
        // A match hands on the report's copy, a mismatch the caller's own item.
        if (matches)
            split.current.push_back(it->second);
        else
            split.changed.push_back(item);
    }
    return split;
}

} // namespace sorvaline
