/*
 * Flattens the results of one scan and adds up their bytes. Both totals leave out items that are
 * only shown, and count a group of alternatives once. A group with an unlocked member belongs to
 * the reclaimable total, and the locked total skips it, so no group is counted in both.
 */
#include "model/ScanReport.h"

#include "model/ByteCount.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace sorvaline {

namespace {

bool isShownOnly(const ScanItem& item) { return item.action.is<ActionKind::ShowOnly>(); }
bool isLocked(const ScanItem& item) { return item.safety == SafetyLevel::locked; }

// Items without a group count each; a group counts once, at its largest member.
std::int64_t sumCountingGroupsOnce(const std::vector<const ScanItem*>& items)
{
    std::int64_t total = 0;
    std::map<QString, std::int64_t> groupMax;
    for (const ScanItem* item : items) {
        if (item->alternativeGroup) {
            // Sizes 5, 9 and 7 in one group count as 9: the first is inserted, the second raises
            // it and the third changes nothing.
            auto [it, inserted] = groupMax.try_emplace(*item->alternativeGroup, item->size);
            if (!inserted)
                it->second = std::max(it->second, item->size);
        } else {
            total = saturatingAdd(total, item->size);
        }
    }
    for (const auto& [group, size] : groupMax)
        total = saturatingAdd(total, size);
    return total;
}

} // namespace

std::vector<ScanItem> ScanReport::items() const
{
    std::size_t count = 0;
    for (const auto& [source, result] : results)
        count += result.items.size();
    std::vector<ScanItem> all;
    all.reserve(count);
    for (const auto& [source, result] : results)
        all.insert(all.end(), result.items.begin(), result.items.end());
    return all;
}

// A source that noted an error makes the report incomplete even if it did not mark its result as
// partial.
bool ScanReport::isIncomplete() const
{
    if (wasInterrupted)
        return true;
    return std::any_of(results.begin(), results.end(),
                       [](const auto& entry) { return entry.second.partial || !entry.second.errors.empty(); });
}

// The pointers lead into results, so they hold only while the report lives and its item lists stay
// unchanged.
std::vector<const ScanItem*> ScanReport::itemRefs() const
{
    std::vector<const ScanItem*> refs;
    for (const auto& [source, result] : results)
        for (const ScanItem& item : result.items)
            refs.push_back(&item);
    return refs;
}

std::int64_t ScanReport::reclaimableBytes() const
{
    std::vector<const ScanItem*> kept = itemRefs();
    // Locked members go before the groups are summed, so a group with a locked 8 and an unlocked 5
    // counts as 5 here and adds nothing to the locked bytes.
    std::erase_if(kept, [](const ScanItem* item) { return isLocked(*item) || isShownOnly(*item); });
    return sumCountingGroupsOnce(kept);
}

std::int64_t ScanReport::lockedBytes() const
{
    return lockedBytesOfItems(items());
}

std::int64_t ScanReport::lockedBytesOfItems(const std::vector<ScanItem>& items)
{
    // This needs a pass of its own, because an unlocked member may come after the locked ones of
    // its group.
    QSet<QString> groupsWithUnlocked;
    for (const auto& item : items) {
        if (!isShownOnly(item) && !isLocked(item) && item.alternativeGroup)
            groupsWithUnlocked.insert(*item.alternativeGroup);
    }
    std::vector<const ScanItem*> kept;
    for (const auto& item : items) {
        if (isShownOnly(item) || !isLocked(item))
            continue;
        // A group that still has an unlocked member is already counted as reclaimable.
        if (item.alternativeGroup && groupsWithUnlocked.contains(*item.alternativeGroup))
            continue;
        kept.push_back(&item);
    }
    return sumCountingGroupsOnce(kept);
}

} // namespace sorvaline
