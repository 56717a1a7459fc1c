#pragma once
// The three-way merge by entry id that every manifest commit applies: what the store last saw (base),
// what the operation wants (desired) and what the file holds now (disk). Generic over any entry with a
// QUuid `id` and full value equality, so the archive store merges its own records with it too.
#include <QHash>
#include <QSet>
#include <QUuid>

#include <vector>

namespace sorvaline {

// Entries the operation removed leave the file (so do `removed` ids); entries it added or changed replace
// the file's version in place, or are appended when the file lacks them; entries it left alone keep the
// file's version, or stay removed; the file's own order and additions stay.
template <typename Entry>
std::vector<Entry> mergeManifest(const std::vector<Entry>& base, const std::vector<Entry>& desired,
                                 const std::vector<Entry>& disk, const QSet<QUuid>& removed)
{
    QHash<QUuid, const Entry*> baseByID;
    baseByID.reserve(qsizetype(base.size()));
    for (const auto& entry : base) {
        if (!baseByID.contains(entry.id))
            baseByID.insert(entry.id, &entry);
    }

    QSet<QUuid> desiredIDs;
    desiredIDs.reserve(qsizetype(desired.size()));
    for (const auto& entry : desired)
        desiredIDs.insert(entry.id);
    QSet<QUuid> dropped = removed;
    for (const auto& entry : base) {
        if (!desiredIDs.contains(entry.id))
            dropped.insert(entry.id);
    }

    std::vector<const Entry*> changed;
    for (const auto& entry : desired) {
        const auto known = baseByID.constFind(entry.id);
        if (known == baseByID.constEnd() || !(**known == entry))
            changed.push_back(&entry);
    }
    QHash<QUuid, const Entry*> changedByID;
    for (const Entry* entry : changed)
        changedByID.insert(entry->id, entry); // the last change of an id wins

    std::vector<Entry> merged;
    merged.reserve(disk.size() + changed.size());
    QSet<QUuid> mergedIDs;
    for (const auto& entry : disk) {
        if (dropped.contains(entry.id))
            continue;
        const auto change = changedByID.constFind(entry.id);
        merged.push_back(change != changedByID.constEnd() ? **change : entry);
        mergedIDs.insert(entry.id);
    }
    for (const Entry* entry : changed) {
        if (!mergedIDs.contains(entry->id))
            merged.push_back(*entry);
    }
    return merged;
}

} // namespace sorvaline
