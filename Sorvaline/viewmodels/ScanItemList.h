#pragma once
// Items handed through QML untouched: the pages pass what they list on to the selection bar, which
// hands them to the action view model; only C++ looks inside.
#include "model/ScanItem.h"

#include <QMetaType>
#include <QVariant>

#include <vector>

Q_DECLARE_METATYPE(sorvaline::ScanItem)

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
