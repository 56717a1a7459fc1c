#include "model/ScanResult.h"

#include <algorithm>

namespace sorvaline {

const ScanResult& ScanResult::empty()
{
    static const ScanResult value;
    return value;
}

ScanResult ScanResult::merged(const std::vector<ScanResult>& results)
{
    ScanResult out;
    for (const ScanResult& result : results) {
        out.items.insert(out.items.end(), result.items.begin(), result.items.end());
        out.errors.insert(out.errors.end(), result.errors.begin(), result.errors.end());
        out.partial = out.partial || result.partial;
    }
    std::stable_sort(out.items.begin(), out.items.end(),
                     [](const ScanItem& a, const ScanItem& b) { return a.id < b.id; });
    return out;
}

} // namespace sorvaline
