/*
 * Builds the item groups a section page lists, keeping no state between calls. Groups follow the
 * order of the given sources, and a source with no result, or with nothing left after the filter,
 * is skipped, which keeps each group non-empty.
 */
#include "viewmodels/SourceGroup.h"

#include <algorithm>
#include <numeric>

namespace sorvaline {

namespace {

// The rank is the enumerator's numeric value, so reordering WorktreeOrigin reorders the worktrees
// list. An item without an origin ranks with other.
int originRank(const ScanItem& item) { return int(item.origin.value_or(WorktreeOrigin::other)); }

} // namespace

std::vector<SourceGroup> makeSourceGroups(const std::optional<ScanReport>& report, const std::vector<SourceID>& sources,
                                          const ItemFilter& filter, const QDateTime& date)
{
    std::vector<SourceGroup> groups;
    if (!report || sources.empty())
        return groups;
    for (const SourceID source : sources) {
        const auto result = report->results.find(source);
        if (result == report->results.end())
            continue;
        const std::vector<ScanItem> passing = filter.apply(result->second.items, date);
        if (passing.empty())
            continue;
        std::vector<std::size_t> order(passing.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const bool byOrigin = source == SourceID::worktrees;
        // Sorts indices so that scan order can settle ties, since std::sort is not stable. Sizes
        // 5, 9, 5 give the order 1, 0, 2.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const ScanItem& x = passing[a];
            const ScanItem& y = passing[b];
            if (byOrigin && originRank(x) != originRank(y))
                return originRank(x) < originRank(y);
            if (x.size != y.size)
                return x.size > y.size;
            return a < b;
        });
        SourceGroup group{source, {}};
        group.items.reserve(order.size());
        for (const std::size_t index : order)
            group.items.push_back(passing[index]);
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace sorvaline
