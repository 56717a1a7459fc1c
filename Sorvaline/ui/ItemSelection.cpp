/*
 * Decides which items can be acted on and applies that rule to sets of ids. isRecommendable builds
 * on isActionable, and the ItemSelection functions filter or extend the ids passed in, returning
 * new values and leaving their arguments alone.
 */
#include "ItemSelection.h"

namespace sorvaline {

bool isActionable(const ScanItem& item)
{
    if (item.safety == SafetyLevel::locked || item.lockReason)
        return false;
    // A command without arguments has nothing to run. Kinds named neither here nor below are not
    // actionable.
    if (const auto* command = item.action.get<ActionKind::Command>())
        return !command->arguments.isEmpty();
    return item.action.get<ActionKind::Quarantine>() || item.action.get<ActionKind::Archive>()
        || item.action.get<ActionKind::RemoveRegenerable>();
}

bool isRecommendable(const ScanItem& item)
{
    const std::optional<Bucket> bucket = item.bucket();
    return isActionable(item) && (bucket == Bucket::safe || bucket == Bucket::comesBack);
}

std::vector<ScanItem> ItemSelection::selectedItems(const std::vector<ScanItem>& items, const QSet<QString>& ids)
{
    std::vector<ScanItem> selected;
    for (const ScanItem& item : items) {
        if (ids.contains(item.id) && isActionable(item))
            selected.push_back(item);
    }
    return selected;
}

QSet<QString> ItemSelection::keepingActionable(const std::vector<ScanItem>& items, const QSet<QString>& ids)
{
    // Ids that match no listed item are dropped too, since the result is built from the list.
    QSet<QString> kept;
    for (const ScanItem& item : items) {
        if (ids.contains(item.id) && isActionable(item))
            kept.insert(item.id);
    }
    return kept;
}

QSet<QString> ItemSelection::selectRecommended(const std::vector<ScanItem>& items, const QSet<QString>& ids)
{
    QSet<QString> result = ids;
    QSet<QString> groupsTaken;
    // Needs its own pass: a selected member may stand later in the list than an unselected one of
    // its group.
    for (const ScanItem& item : items) {
        if (item.alternativeGroup && result.contains(item.id))
            groupsTaken.insert(*item.alternativeGroup);
    }
    for (const ScanItem& item : items) {
        if (!isRecommendable(item) || result.contains(item.id))
            continue;
        // The first recommendable member in list order wins. With a and b in one group and c in
        // none, an empty selection becomes a and c; if b was selected, it becomes b and c. Members
        // already selected together all stay.
        if (item.alternativeGroup) {
            if (groupsTaken.contains(*item.alternativeGroup))
                continue;
            groupsTaken.insert(*item.alternativeGroup);
        }
        result.insert(item.id);
    }
    return result;
}

} // namespace sorvaline
