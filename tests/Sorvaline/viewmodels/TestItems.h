/*
 * Builds scan items and reports with only the fields the tests depend on. makeItem is the base,
 * recommended and lockedItem vary it, and reportOf files the items under their sources with fixed
 * times, so equal input gives equal reports.
 */
#pragma once
// Small scan items for view-model tests.
#include "model/ScanItem.h"
#include "model/ScanReport.h"

#include <QTimeZone>

#include <optional>

namespace sorvaline::test {

// Pattern ids whose bucket is "safe to remove" and "comes back".
inline const QString safePattern = QStringLiteral("appCaches.thirdParty");
// Both ids must stay known to the bucket code: an unknown one, such as "no.such.pattern" in
// SystemDataLayoutTest, puts the item under needs.
inline const QString comesBackPattern = QStringLiteral("xcode.moduleCache");

// The default quarantine action places an item under yourCall.
inline ScanItem makeItem(const QString& id, std::int64_t size, ActionKind action = ActionKind::quarantine(),
                         std::optional<QString> group = std::nullopt, SourceID source = SourceID::appCaches)
{
    ScanItem item;
    item.id = id;
    item.title = QStringLiteral("Item ") + id;
    item.size = size;
    item.action = std::move(action);
    item.alternativeGroup = std::move(group);
    item.source = source;
    return item;
}

inline ScanItem recommended(const QString& id, std::int64_t size, std::optional<QString> group = std::nullopt)
{
    return makeItem(id, size, ActionKind::removeRegenerable(safePattern), std::move(group));
}

inline ScanItem lockedItem(ScanItem item, std::optional<QString> reason = std::nullopt)
{
    item.safety = SafetyLevel::locked;
    item.lockReason = std::move(reason);
    return item;
}

inline QDateTime epoch() { return QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()); }

inline ScanReport reportOf(const std::vector<ScanItem>& items, bool interrupted = false)
{
    ScanReport report;
    // Input order survives only among items of the same source.
    for (const ScanItem& item : items)
        report.results[item.source].items.push_back(item);
    report.startedAt = epoch();
    report.finishedAt = epoch();
    report.wasInterrupted = interrupted;
    return report;
}

} // namespace sorvaline::test
