#pragma once
// Items handed through QML untouched: the pages pass what their view models list to the views that
// count them, and only C++ looks inside.
#include "model/ScanItem.h"

#include <QMetaType>
#include <QVariant>

#include <vector>

namespace sorvaline {

struct ScanItemList {
    std::vector<ScanItem> items;
    bool operator==(const ScanItemList&) const = default;
};

// The items a QML value carries; none for anything else.
inline std::vector<ScanItem> scanItemsOf(const QVariant& value)
{
    return value.canConvert<ScanItemList>() ? value.value<ScanItemList>().items : std::vector<ScanItem>{};
}

} // namespace sorvaline

Q_DECLARE_METATYPE(sorvaline::ScanItemList)
