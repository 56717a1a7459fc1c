/*
 * Gets its byte figures from ScanReport's own counting instead of adding up items here. For a
 * single source it builds a short-lived report holding that source alone and asks it for the
 * reclaimable bytes. The overall figure is counted over the whole report, not summed from the
 * per-source ones.
 */
#include "viewmodels/ScanTotals.h"

#include <QTimeZone>

namespace sorvaline {

SourceTotal SourceTotal::make(SourceID source, const std::vector<ScanItem>& items)
{
    const QDateTime reference = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    const ScanReport alone{{{source, ScanResult{items, false, {}}}}, reference, reference, false};
    return {source, alone.reclaimableBytes(), ScanReport::lockedBytesOfItems(items), int(items.size())};
}

ScanTotals ScanTotals::fromReport(const ScanReport& report)
{
    ScanTotals totals;
    totals.reclaimable = report.reclaimableBytes();
    totals.locked = ScanReport::lockedBytesOfItems(report.items());
    // The map is ordered by SourceID, which is declaration order.
    for (const auto& [source, result] : report.results) {
        const ScanReport alone{{{source, result}}, report.startedAt, report.finishedAt, false};
        totals.perSource.push_back(
            {source, alone.reclaimableBytes(), ScanReport::lockedBytesOfItems(result.items), int(result.items.size())});
    }
    return totals;
}

std::vector<SourceTotal> sourceTotals(const std::vector<ScanItem>& items, const std::vector<SourceID>& sources)
{
    std::vector<SourceTotal> totals;
    for (SourceID source : sources) {
        // The items are walked once per listed source, so they keep their relative order, and a
        // source listed twice yields two equal entries.
        std::vector<ScanItem> ofSource;
        for (const ScanItem& item : items)
            if (item.source == source)
                ofSource.push_back(item);
        if (!ofSource.empty())
            totals.push_back(SourceTotal::make(source, ofSource));
    }
    return totals;
}

} // namespace sorvaline
