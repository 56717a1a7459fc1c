/*
 * Carries item lists between the page model and QML: out as a ScanItemList, back in as a plain
 * vector or whatever scanItemsOf accepts.
 */
#include "items/ItemsPageModel.h"

#include "ScanItemList.h"

namespace sorvaline {

QVariant ItemsPageModel::shownItemsValue() const { return QVariant::fromValue(ScanItemList{shownItems()}); }

std::vector<ScanItem> ItemsPageModel::itemsFromQml(const QVariant& value) const
{
    if (value.canConvert<std::vector<ScanItem>>())
        return value.value<std::vector<ScanItem>>();
    return scanItemsOf(value);
}

} // namespace sorvaline
