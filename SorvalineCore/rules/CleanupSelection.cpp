/*
 * Filters a scan report in two steps: mayActUnattended judges an item by itself, then matches
 * compares it with the rules until one accepts it.
 */
#include "rules/CleanupSelection.h"

#include <algorithm>

namespace sorvaline {

namespace {

bool mayActUnattended(const ScanItem& item)
{
    // A lock reason refuses the item even when its safety level is not locked, and an irreversible
    // item is refused whatever its action.
    if (item.safety == SafetyLevel::locked || item.lockReason || item.irreversible)
        return false;
    return item.action.is<ActionKind::Quarantine>() || item.action.is<ActionKind::Archive>();
}

bool matches(const ScanItem& item, const CleanupRule& rule, const QDateTime& now)
{
    // Without a last touch the item's age is unknown, so no rule can match it.
    if (!rule.sources().contains(item.source) || item.size < rule.minimumBytes() || !item.lastTouched)
        return false;
    // Fractions of a day are kept: for 30 idle days the bound is 2,592,000 seconds, and an item
    // one second younger fails.
    const double ageSeconds = double(item.lastTouched->msecsTo(now)) / 1000.0;
    return ageSeconds >= double(rule.minimumIdleDays()) * 86400.0;
}

} // namespace

std::vector<ScanItem> CleanupSelection::eligibleItems(const ScanReport& report, const std::vector<CleanupRule>& rules,
                                                      const QDateTime& now)
{
    std::vector<ScanItem> selected;
    if (rules.empty())
        return selected;
    for (ScanItem& item : report.items()) {
        if (!mayActUnattended(item))
            continue;
        if (std::any_of(rules.begin(), rules.end(), [&](const CleanupRule& rule) { return matches(item, rule, now); }))
            selected.push_back(std::move(item));
    }
    return selected;
}

} // namespace sorvaline
