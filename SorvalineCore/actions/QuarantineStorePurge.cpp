/*
 * Deletes quarantined entries for good and keeps the saved list in step with what is left on disk.
 * The public calls take an operation lease, then mutex_, reload the entries and pass copies of the
 * chosen ones to purgeEntries. That examines every candidate first, records those about to go as
 * purging, deletes entry by entry, and commits the remaining list. An entry with even one doubtful
 * item is reported as skipped and none of its items is deleted.
 */
#include "actions/QuarantineStore.h"

#include "files/TreeRemoval.h"
#include "system/SizeMeasurer.h"
#include "model/ByteCount.h"
#include "model/FileURL.h"
#include "files/FilePaths.h"

#include <cerrno>
#include <map>

namespace sorvaline {

// Tries once and, if permission was denied, calls grantWrite with the item's quarantine root and
// tries a second time. Any other failure is final and returned as it came.
std::expected<void, SystemCallError> QuarantineStore::deleteStoredItem(const QuarantineStoredStatus::Present& present) const
{
    if (beforeDelete_)
        beforeDelete_(present.url);
    // Only through the proven entry folder: its path may name another folder by now.
    if (!present.folder)
        return std::unexpected(SystemCallError{"unlinkat", EINVAL});
    const std::string name = lastComponent(present.url);
    const auto first = removeTreeAtIfSame(present.folder->fd(), name, present.identity);
    if (first || !first.error().isPermissionDenied())
        return first;
    const auto root = quarantineRoot_(present.url);
    if (!root)
        return first;
    fileSystem_.grantWrite(ItemLocation{present.url, present.folder}, *root);
    // The recorded identity is passed again, because the name may stand for another item since the
    // first try.
    return removeTreeAtIfSame(present.folder->fd(), name, present.identity);
}

// Deletes nothing. It yields one status per move in the order of entry.moves, and purgeEntry
// relies on that when it pairs statuses[i] with moves[i].
QuarantineStore::ExaminedEntry QuarantineStore::examineEntry(const QuarantineEntry& entry) const
{
    ExaminedEntry examined{entry, {}, {}};
    // Without this skip, an entry with no moves would pass through purgeEntry with nothing to
    // delete and be counted as removed, its recorded bytes as freed.
    if (entry.moves.empty()) {
        examined.skipped.push_back(QuarantinePurgeSkip{entry.id, QuarantinePurgeSkipReason::invalidEntry, {}});
        return examined;
    }
    // Shared by the moves of this entry, so items in one entry folder use one open handle. Present
    // statuses hold their own share of it, so the handle outlives this map.
    HeldEntryFolders held;
    for (const auto& move : entry.moves) {
        if (beforeLook_)
            beforeLook_(move.stored);
        examined.statuses.push_back(storedStatus(move, entry, held));
        const auto& status = examined.statuses.back();
        // Stays empty for Present and Gone: an item that has already gone does not hold up the
        // rest of its entry.
        std::optional<QuarantinePurgeSkipReason> reason;
        if (status.is<QuarantineStoredStatus::DiskNotConnected>())
            reason = QuarantinePurgeSkipReason::diskNotConnected;
        else if (status.is<QuarantineStoredStatus::RootUnusable>())
            reason = QuarantinePurgeSkipReason::rootUnusable;
        else if (status.is<QuarantineStoredStatus::Outside>())
            reason = QuarantinePurgeSkipReason::outsideQuarantine;
        if (reason)
            examined.skipped.push_back(QuarantinePurgeSkip{entry.id, *reason, pathText(move.stored)});
    }
    return examined;
}

// Ends in one of three ways: skipped with nothing deleted, emptied in part with bytesLeft set, or
// finished with removedID set.
QuarantineStore::EntryPurgeOutcome QuarantineStore::purgeEntry(const ExaminedEntry& examined) const
{
    const auto& entry = examined.entry;
    const auto& statuses = examined.statuses;
    EntryPurgeOutcome outcome;
    // Nothing of an entry is deleted unless every one of its items is provably its own.
    outcome.skipped = examined.skipped;
    if (!outcome.skipped.empty())
        return outcome;

    bool anyGone = false;
    // A failed delete does not stop the loop, so the other items still go and each failure gets
    // its own skip.
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        if (const auto* present = statuses[i].get<QuarantineStoredStatus::Present>()) {
            if (!deleteStoredItem(*present))
                outcome.skipped.push_back(QuarantinePurgeSkip{entry.id, QuarantinePurgeSkipReason::deleteFailed,
                                                              pathText(entry.moves[i].stored)});
        } else {
            // Only Gone gets here, since the other statuses added a skip and led to the early
            // return.
            anyGone = true;
        }
    }
    if (!outcome.skipped.empty()) {
        // Part of the entry may be gone now: it keeps what is left, measured, never its old size.
        std::int64_t left = 0;
        for (const auto& status : statuses) {
            if (const auto* present = status.get<QuarantineStoredStatus::Present>())
                left = saturatingAdd(left, SizeMeasurer::measure(present->url).allocatedBytes);
        }
        outcome.bytesLeft = left;
    }
    // Folders are tidied after all the deletes, because several items can share one entry folder,
    // which is empty only once the last has left. This runs after a failed delete too.
    for (const auto& status : statuses) {
        const QuarantineMove* move = nullptr;
        if (const auto* present = status.get<QuarantineStoredStatus::Present>()) {
            if (present->folder)
                QuarantineLayout::removeEmptyEntryFolder(*present->folder, deletingLastComponent(present->url));
            continue;
        }
        else if (const auto* gone = status.get<QuarantineStoredStatus::Gone>())
            move = &gone->move;
        if (!move)
            continue;
        // A Gone item carries no open folder, so its entry folder is worked out and opened anew
        // from the root. A failure here does not change the outcome of the purge.
        const auto root = quarantineRoot_(move->stored);
        if (!root)
            continue;
        if (const auto folder = QuarantineLayout::storedEntryFolder(move->stored, entry.id, *root))
            if (const auto held = QuarantineLayout::holdEntryFolder(*folder, *root))
                QuarantineLayout::removeEmptyEntryFolder(*held, *folder);
    }
    if (!outcome.skipped.empty())
        return outcome;
    // entry.state is the state at examination, before purgeEntries marked the entry. A committed
    // entry of 100 bytes with one item already gone reports 0 freed; found in state purging, the
    // same entry reports 100.
    outcome.removedID = entry.id;
    // An entry whose purge began earlier holds what was left then, whatever went since.
    outcome.freedBytes = anyGone && entry.state != QuarantineEntryState::purging ? 0 : entry.bytes;
    return outcome;
}

// Takes neither lease nor lock; its callers hold both. An error means either that the marks could
// not be saved and nothing was deleted, or that the files went but the list could not be saved.
std::expected<QuarantinePurgeReport, QuarantineError> QuarantineStore::purgeEntries(const std::vector<QuarantineEntry>& candidates)
{
    QuarantinePurgeReport report;
    std::vector<ExaminedEntry> examined;
    for (const auto& candidate : candidates)
        examined.push_back(examineEntry(candidate));

    // Before anything is deleted, the manifest says durably which entries are being emptied: a purge
    // that stops part-way never leaves an entry that looks whole and restorable.
    std::vector<QuarantineEntry> marked = allEntries_;
    bool anyMarked = false;
    for (const auto& one : examined) {
        // Skipped entries keep their state, as nothing of them will be deleted. Those already
        // purging need no second mark.
        if (!one.skipped.empty() || one.entry.state == QuarantineEntryState::purging)
            continue;
        for (auto& entry : marked) {
            if (entry.id == one.entry.id) {
                entry.state = QuarantineEntryState::purging;
                anyMarked = true;
            }
        }
    }
    if (anyMarked) {
        if (auto recorded = commitAndKeep(marked); !recorded)
            return std::unexpected(recorded.error());
    }

    // An ID lands in at most one of these: purgeEntry sets bytesLeft only when a delete failed,
    // and removedID only when none did.
    QSet<QUuid> removed;
    std::map<QUuid, std::int64_t> left;
    for (const auto& one : examined) {
        auto outcome = purgeEntry(one);
        if (outcome.removedID) {
            report.removedEntryIDs.push_back(*outcome.removedID);
            removed.insert(*outcome.removedID);
        }
        if (outcome.bytesLeft)
            left[one.entry.id] = *outcome.bytesLeft;
        report.freedBytes = saturatingAdd(report.freedBytes, outcome.freedBytes);
        report.skipped.insert(report.skipped.end(), outcome.skipped.begin(), outcome.skipped.end());
    }
    // With no entry removed or resized the list is unchanged, so a second write is spared.
    if (report.removedEntryIDs.empty() && left.empty())
        return report;

    std::vector<QuarantineEntry> remaining;
    for (const auto& entry : allEntries_) {
        if (removed.contains(entry.id))
            continue;
        remaining.push_back(entry);
        if (const auto found = left.find(entry.id); found != left.end())
            remaining.back().bytes = found->second;
    }
    // A failed save that concerned only new sizes still returns the report; it becomes an error
    // only when removed entries are at stake.
    if (commitAndKeep(remaining) || removed.isEmpty())
        return report;
    // The files are gone whatever the file says: keep them out of every later list and commit.
    allEntries_ = std::move(remaining);
    unsavedRemovals_.unite(removed);
    return std::unexpected(QuarantineError::manifestSaveFailed(report));
}

std::expected<QuarantinePurgeReport, QuarantineStore::OperationError> QuarantineStore::purgeOlderThan(int days,
                                                                                                    std::stop_token stop)
{
    // A negative age would put the cut-off in the future, so that -1 would choose entries moved up
    // to now.
    if (days < 0)
        return std::unexpected(QuarantineError{QuarantineError::Kind::invalidAge, {}});
    auto lease = beginOperation(nullptr, std::move(stop));
    if (!lease)
        return std::unexpected(lease.error());
    std::lock_guard guard(mutex_);
    reloadEntries();
    // Widened before multiplying, since a 32-bit product overflows above 24855 days. With 30 days
    // the cut-off lies 2592000 seconds back, and an entry moved exactly then is kept.
    const QDateTime cutOff = now_().addSecs(-qint64(days) * 86400);
    std::vector<QuarantineEntry> candidates;
    for (const auto& entry : allEntries_) {
        // An entry whose purge began is finished whatever its age: it was chosen to go already.
        if (entry.state == QuarantineEntryState::purging
            || (entry.state == QuarantineEntryState::committed && entry.movedAt < cutOff))
            candidates.push_back(entry);
    }
    auto report = purgeEntries(candidates);
    if (!report)
        return std::unexpected(report.error());
    return *report;
}

// Covers committed and purging entries; pending and incomplete ones are left alone.
std::expected<QuarantinePurgeReport, QuarantineStore::OperationError> QuarantineStore::purgeAll(std::stop_token stop)
{
    return purgeCommittedWhere([](const QuarantineEntry&) { return true; }, std::move(stop));
}

// Unknown IDs match nothing and give no error. The filter may refer to ids because it is not used
// after this call returns.
std::expected<QuarantinePurgeReport, QuarantineStore::OperationError>
QuarantineStore::purgeEntriesWithIDs(const QSet<QUuid>& ids, std::stop_token stop)
{
    return purgeCommittedWhere([&ids](const QuarantineEntry& entry) { return ids.contains(entry.id); },
                               std::move(stop));
}

// Here purging entries must pass the filter as well, unlike in purgeOlderThan, which takes them
// whatever their age.
std::expected<QuarantinePurgeReport, QuarantineStore::OperationError>
QuarantineStore::purgeCommittedWhere(const std::function<bool(const QuarantineEntry&)>& chosen,
                                     std::stop_token stop)
{
    auto lease = beginOperation(nullptr, std::move(stop));
    if (!lease)
        return std::unexpected(lease.error());
    std::lock_guard guard(mutex_);
    reloadEntries();
    // Copies, because purgeEntries replaces allEntries_ while it works.
    std::vector<QuarantineEntry> candidates;
    for (const auto& entry : allEntries_) {
        if ((entry.state == QuarantineEntryState::committed || entry.state == QuarantineEntryState::purging)
            && chosen(entry))
            candidates.push_back(entry);
    }
    auto report = purgeEntries(candidates);
    if (!report)
        return std::unexpected(report.error());
    return *report;
}

} // namespace sorvaline
