/*
 * Decides which items a section shows. The conditions that are set must all hold, and an empty set
 * or missing age constrains nothing.
 */
#include "viewmodels/ItemFilter.h"

#include "vocabulary/AppText.h"

#include <algorithm>

namespace sorvaline {

bool ItemFilter::matches(const ScanItem& item, const QDateTime& date) const
{
    // Choosing any safety level hides show-only items, even those whose own level is among the
    // chosen.
    if (!safety.empty() && item.action.is<ActionKind::ShowOnly>())
        return false;
    if (!sources.empty() && !sources.contains(item.source))
        return false;
    if (!safety.empty() && !safety.contains(item.safety))
        return false;
    if (!olderThanDays)
        return true;
    // With an age limit, an item of unknown age is hidden.
    if (!item.lastTouched)
        return false;
    const double age = double(item.lastTouched->msecsTo(date)) / 1000.0;
    // The limit is inclusive: 30 days is 2,592,000 s, and an item exactly that old passes. One
    // touched after the reference date has a negative age and fails a positive limit.
    return double(*olderThanDays) * 86400.0 <= age;
}

std::vector<ScanItem> ItemFilter::apply(const std::vector<ScanItem>& items, const QDateTime& date) const
{
    if (!isActive())
        return items;
    std::vector<ScanItem> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept),
                 [&](const ScanItem& item) { return matches(item, date); });
    return kept;
}

ItemFilter ItemFilter::revealing(const std::optional<QString>& itemID, const std::vector<ScanItem>& items,
                                 const QDateTime& date) const
{
    if (!isActive() || !itemID)
        return *this;
    const auto found = std::find_if(items.begin(), items.end(), [&](const ScanItem& item) { return item.id == *itemID; });
    if (found == items.end() || matches(*found, date))
        return *this;
    return all();
}

QString filterLabel(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::green:
        return AppText::text(QStringLiteral("Rebuilds on its own"));
    case SafetyLevel::yellow:
        return AppText::text(QStringLiteral("Recoverable"));
    case SafetyLevel::locked:
        return AppText::text(QStringLiteral("Locked"));
    }
    return {};
}

} // namespace sorvaline
