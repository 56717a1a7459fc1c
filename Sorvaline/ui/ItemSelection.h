#pragma once
// Which listed items a selection of ids stands for, and what "Select recommended" adds to it.
#include "model/ScanItem.h"

#include <QSet>
#include <QString>

#include <vector>

namespace sorvaline {

// Not locked, no lock reason, and an action that can run from a selection.
bool isActionable(const ScanItem& item);
// An actionable item whose space is safe to free or comes back on its own.
bool isRecommendable(const ScanItem& item);

struct ItemSelection {
    QSet<QString> ids;

    // The listed items whose id is selected and that are actionable, in list order.
    static std::vector<ScanItem> selectedItems(const std::vector<ScanItem>& items, const QSet<QString>& ids);
    static QSet<QString> keepingActionable(const std::vector<ScanItem>& items, const QSet<QString>& ids);
    // The ids with every recommendable item added, at most one per alternative group.
    static QSet<QString> selectRecommended(const std::vector<ScanItem>& items, const QSet<QString>& ids);

    bool operator==(const ItemSelection&) const = default;
};

} // namespace sorvaline
