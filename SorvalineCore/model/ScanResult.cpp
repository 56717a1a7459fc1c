/*
 * Provides a shared empty result and joins the results of several scans into one.
 */
#include "model/ScanResult.h"

#include <algorithm>
#include <iterator>

namespace sorvaline {

const ScanResult& ScanResult::empty()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const ScanResult value;
    return value;
}

ScanResult ScanResult::merged(std::vector<ScanResult> results)
{
    ScanResult out;
    std::size_t count = 0;
    for (const ScanResult& result : results)
        count += result.items.size();
    out.items.reserve(count);
    for (ScanResult& result : results) {
        std::move(result.items.begin(), result.items.end(), std::back_inserter(out.items));
        out.errors.insert(out.errors.end(), result.errors.begin(), result.errors.end());
        out.partial = out.partial || result.partial;
    }
    // Items with equal ids are all kept, in the order of the results they came from.
    std::stable_sort(out.items.begin(), out.items.end(),
                     [](const ScanItem& a, const ScanItem& b) { return a.id < b.id; });
    return out;
}

} // namespace sorvaline
