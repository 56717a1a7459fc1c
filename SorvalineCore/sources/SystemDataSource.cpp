#include "sources/SystemDataSource.h"

#include "sources/SystemDataSummaries.h"
#include "system/Snapshots.h"
#include "texts/CopyEverydaySources.h"

namespace sorvaline {

ScanResult SystemDataSource::scan(const ScanContext& context) const
{
    ScanResult snapshots = snapshotItems(context);
    ScanResult summaries = SystemDataSummaries::make(context);
    return ScanResult::merged({std::move(snapshots), std::move(summaries)});
}

QString SystemDataSource::snapshotTitleStamp(const QString& stamp)
{
    const QString time = stamp.right(6);
    return stamp.left(10) + QLatin1Char(' ') + time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2) + QLatin1Char(':')
        + time.mid(4, 2);
}

ScanResult SystemDataSource::snapshotItems(const ScanContext& context) const
{
    ScanResult result;
    const auto listed = Snapshots::list(*context.shell, timeZone_, context.layout);
    if (!listed) {
        result.partial = true;
        // A scan cut short says nothing more about the snapshots.
        if (!context.stopToken.stop_requested())
            result.errors.push_back(Copy::localSnapshotsNotListedDetail(Snapshots::failureDetail(listed.error())));
        return result;
    }
    for (const LocalSnapshot& snapshot : *listed) {
        const auto stamp = Snapshots::dateText(snapshot.name);
        if (!stamp)
            continue;
        ScanItem item;
        item.id = QStringLiteral("systemData.snapshot.") + *stamp;
        item.source = SourceID::systemData;
        item.title = Copy::localSnapshotTitlePrefix(snapshotTitleStamp(*stamp));
        item.size = 0;
        item.lastTouched = snapshot.date;
        item.safety = SafetyLevel::yellow;
        item.action = ActionKind::command({QStringLiteral("tmutil"), QStringLiteral("deletelocalsnapshots"), *stamp});
        item.irreversible = true;
        item.explanation = Explanation{Copy::macOSNotReportSize(), Copy::snapshotDeletedMacOSAsks(), std::nullopt};
        result.items.push_back(std::move(item));
    }
    return result;
}

} // namespace sorvaline
