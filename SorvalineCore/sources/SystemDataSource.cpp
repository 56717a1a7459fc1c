/*
 * Lists the local snapshots through the shell, turns each one whose name yields a date stamp into
 * an item with a delete command, and merges these with the show-only folder summaries. The stamp
 * ties the pieces together: it ends the item's id, gives the title and is the command's argument.
 * A failed listing costs only the snapshot items, as the summaries are made regardless.
 */
#include "sources/SystemDataSource.h"

#include "scan/ScanItemBuilder.h"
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
    // The positions are fixed, so the stamp needs all seventeen characters: 2024-05-01-093015
    // gives 2024-05-01 and 093015, shown as 09:30:15.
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
        // Without a stamp there is nothing to pass to the delete command, so the snapshot gets no
        // item.
        if (!stamp)
            continue;
        result.items.push_back(
            ScanItemBuilder(SourceID::systemData, QStringLiteral("systemData.snapshot.") + *stamp,
                            Copy::localSnapshotTitlePrefix(snapshotTitleStamp(*stamp)))
                .size(0)
                .lastTouched(snapshot.date)
                .safety(SafetyLevel::yellow)
                .action(ActionKind::command({QStringLiteral("tmutil"), QStringLiteral("deletelocalsnapshots"), *stamp}),
                        true)
                .explanation(Copy::macOSNotReportSize(), Copy::snapshotDeletedMacOSAsks())
                .build());
    }
    return result;
}

} // namespace sorvaline
