/*
 * Sorts in place by comparing ids alone, so equal ids keep their input order.
 */
#include "sources/ItemOrder.h"

#include <algorithm>

namespace sorvaline {

void sortByID(std::vector<ScanItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const ScanItem& a, const ScanItem& b) { return a.id < b.id; });
}

} // namespace sorvaline
