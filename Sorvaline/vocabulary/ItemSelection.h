#pragma once
// The user's pick of scan items: a set of item ids, and the rules for what may be picked, what
// "Select recommended" adds and which picked items go on to be applied.
#include "model/ScanItem.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

namespace sorvaline {

// Not locked, no lock reason (an empty one counts), and an action that can act.
bool isActionable(const ScanItem& item);
// An actionable item whose space is safe to free or comes back on its own: what "Select recommended" adds.
bool isRecommendable(const ScanItem& item);

// Sizes of the items that are not show-only; an alternative group counts once, by its largest member.
std::int64_t actionableBytes(const std::vector<ScanItem>& items);

// One item per alternative group, else per id: the first in list order stays, order kept.
std::vector<ScanItem> uniquedByID(const std::vector<ScanItem>& items);

struct ItemSelection {
    QSet<QString> ids;

    // Ids of the other members of the item's alternative group within the list.
    static QSet<QString> alternativeIDs(const ScanItem& item, const std::vector<ScanItem>& items);
    // Ids of the set that belong to actionable items of the list.
    static QSet<QString> keepingActionable(const std::vector<ScanItem>& items, const QSet<QString>& ids);

    ItemSelection toggle(const ScanItem& item, const std::vector<ScanItem>& items) const;
    // Adds the recommended items, largest first, one per alternative group; never removes.
    ItemSelection selectRecommended(const std::vector<ScanItem>& items) const;
    // Keeps only the ids of the list's actionable items.
    ItemSelection selectAll(const std::vector<ScanItem>& items) const;
    // The list's selected actionable items, in list order.
    std::vector<ScanItem> selectedItems(const std::vector<ScanItem>& items) const;

    bool operator==(const ItemSelection&) const = default;
};

} // namespace sorvaline
