#include "vocabulary/ItemSelection.h"

#include "model/ByteCount.h"

#include <algorithm>
#include <map>

namespace sorvaline {

bool isActionable(const ScanItem& item)
{
    if (item.safety == SafetyLevel::locked || item.lockReason)
        return false;
    if (item.action.is<ActionKind::Quarantine>() || item.action.is<ActionKind::Archive>()
        || item.action.is<ActionKind::RemoveRegenerable>())
        return true;
    const auto* command = item.action.get<ActionKind::Command>();
    return command && !command->arguments.isEmpty();
}

bool isRecommendable(const ScanItem& item)
{
    const auto bucket = item.bucket();
    return isActionable(item) && (bucket == Bucket::safe || bucket == Bucket::comesBack);
}

std::int64_t actionableBytes(const std::vector<ScanItem>& items)
{
    std::int64_t total = 0;
    std::map<QString, std::int64_t> largestOfGroup;
    for (const ScanItem& item : items) {
        if (item.action.is<ActionKind::ShowOnly>())
            continue;
        if (!item.alternativeGroup) {
            total = saturatingAdd(total, item.size);
            continue;
        }
        auto [it, inserted] = largestOfGroup.try_emplace(*item.alternativeGroup, item.size);
        if (!inserted)
            it->second = std::max(it->second, item.size);
    }
    for (const auto& [group, size] : largestOfGroup)
        total = saturatingAdd(total, size);
    return total;
}

std::vector<ScanItem> uniquedByID(const std::vector<ScanItem>& items)
{
    std::vector<ScanItem> result;
    // Group keys and ids apart, so that an id never collides with a group's name.
    QSet<QString> seenGroups;
    QSet<QString> seenIDs;
    for (const ScanItem& item : items) {
        QSet<QString>& seen = item.alternativeGroup ? seenGroups : seenIDs;
        const QString& key = item.alternativeGroup ? *item.alternativeGroup : item.id;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.push_back(item);
    }
    return result;
}

QSet<QString> ItemSelection::alternativeIDs(const ScanItem& item, const std::vector<ScanItem>& items)
{
    QSet<QString> ids;
    if (!item.alternativeGroup)
        return ids;
    for (const ScanItem& other : items)
        if (other.alternativeGroup == item.alternativeGroup && other.id != item.id)
            ids.insert(other.id);
    return ids;
}

QSet<QString> ItemSelection::keepingActionable(const std::vector<ScanItem>& items, const QSet<QString>& ids)
{
    QSet<QString> kept;
    for (const ScanItem& item : items)
        if (ids.contains(item.id) && isActionable(item))
            kept.insert(item.id);
    return kept;
}

ItemSelection ItemSelection::toggle(const ScanItem& item, const std::vector<ScanItem>& items) const
{
    if (!isActionable(item))
        return *this;
    ItemSelection next = *this;
    if (next.ids.remove(item.id))
        return next;
    next.ids.subtract(alternativeIDs(item, items));
    next.ids.insert(item.id);
    return next;
}

ItemSelection ItemSelection::selectRecommended(const std::vector<ScanItem>& items) const
{
    std::vector<const ScanItem*> candidates;
    for (const ScanItem& item : items)
        if (isRecommendable(item))
            candidates.push_back(&item);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ScanItem* a, const ScanItem* b) { return a->size > b->size; });
    ItemSelection next = *this;
    for (const ScanItem* candidate : candidates) {
        if (next.ids.contains(candidate->id))
            continue;
        if (!alternativeIDs(*candidate, items).intersects(next.ids))
            next.ids.insert(candidate->id);
    }
    return next;
}

ItemSelection ItemSelection::selectAll(const std::vector<ScanItem>& items) const
{
    return {keepingActionable(items, ids)};
}

std::vector<ScanItem> ItemSelection::selectedItems(const std::vector<ScanItem>& items) const
{
    std::vector<ScanItem> result;
    for (const ScanItem& item : items)
        if (ids.contains(item.id) && isActionable(item))
            result.push_back(item);
    return result;
}

} // namespace sorvaline
