/*
 * Sums the amounts of those per-source totals whose source is in the given list. Totals for other
 * sources are skipped, and missing input gives none.
 */
#include "viewmodels/SectionTotals.h"

#include <algorithm>

namespace sorvaline {

std::optional<SectionTotals> SectionTotals::forSources(const std::optional<std::vector<SourceTotal>>& perSource,
                                                       const std::vector<SourceID>& sources)
{
    if (!perSource)
        return std::nullopt;
    std::optional<SectionTotals> totals;
    for (const SourceTotal& total : *perSource) {
        if (std::find(sources.begin(), sources.end(), total.source) == sources.end())
            continue;
        // Created at the first match, so a match with zero amounts still differs from no match.
        if (!totals)
            totals = SectionTotals{};
        totals->reclaimable += total.reclaimable;
        totals->locked += total.locked;
    }
    return totals;
}

} // namespace sorvaline
