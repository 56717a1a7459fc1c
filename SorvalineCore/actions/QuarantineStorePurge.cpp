#include "actions/QuarantineStore.h"

#include "files/TreeRemoval.h"
#include "model/ByteCount.h"
#include "model/FileURL.h"
#include "files/FilePaths.h"

#include <cerrno>

namespace sorvaline {

std::expected<void, SystemCallError> QuarantineStore::deleteStoredItem(const QuarantineStoredStatus::Present& present) const
{
    if (beforeDelete_)
        beforeDelete_(present.url);
    // Only through the proven entry folder: its path may name another folder by now.
    if (!present.folder)
        return std::unexpected(SystemCallError{"unlinkat", EINVAL});
    const std::string name = lastComponent(present.url);
    const auto first = removeTreeAt(present.folder->fd(), name);
    if (first || !first.error().isPermissionDenied())
        return first;
    const auto root = quarantineRoot_(present.url);
    if (!root)
        return first;
    fileSystem_.grantWrite(ItemLocation{present.url, present.folder}, *root);
    return removeTreeAt(present.folder->fd(), name);
}

QuarantineStore::EntryPurgeOutcome QuarantineStore::purgeEntry(const QuarantineEntry& entry) const
{
    EntryPurgeOutcome outcome;
    if (entry.moves.empty()) {
        outcome.skipped.push_back(QuarantinePurgeSkip{entry.id, QuarantinePurgeSkipReason::invalidEntry, {}});
        return outcome;
    }
    std::vector<QuarantineStoredStatus> statuses;
    HeldEntryFolders held;
    for (const auto& move : entry.moves) {
        statuses.push_back(storedStatus(move, entry, held));
        const auto& status = statuses.back();
        std::optional<QuarantinePurgeSkipReason> reason;
        if (status.is<QuarantineStoredStatus::DiskNotConnected>())
            reason = QuarantinePurgeSkipReason::diskNotConnected;
        else if (status.is<QuarantineStoredStatus::RootUnusable>())
            reason = QuarantinePurgeSkipReason::rootUnusable;
        else if (status.is<QuarantineStoredStatus::Outside>())
            reason = QuarantinePurgeSkipReason::outsideQuarantine;
        if (reason)
            outcome.skipped.push_back(QuarantinePurgeSkip{entry.id, *reason, pathText(move.stored)});
    }
    // Nothing of an entry is deleted unless every one of its items is provably its own.
    if (!outcome.skipped.empty())
        return outcome;

    bool anyGone = false;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        if (const auto* present = statuses[i].get<QuarantineStoredStatus::Present>()) {
            if (!deleteStoredItem(*present))
                outcome.skipped.push_back(QuarantinePurgeSkip{entry.id, QuarantinePurgeSkipReason::deleteFailed,
                                                              pathText(entry.moves[i].stored)});
        } else {
            anyGone = true;
        }
    }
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
        const auto root = quarantineRoot_(move->stored);
        if (!root)
            continue;
        if (const auto folder = QuarantineLayout::storedEntryFolder(move->stored, entry.id, *root))
            if (const auto held = QuarantineLayout::holdEntryFolder(*folder, *root))
                QuarantineLayout::removeEmptyEntryFolder(*held, *folder);
    }
    if (!outcome.skipped.empty())
        return outcome;
    outcome.removedID = entry.id;
    outcome.freedBytes = anyGone ? 0 : entry.bytes;
    return outcome;
}

std::expected<QuarantinePurgeReport, QuarantineError> QuarantineStore::purgeEntries(const std::vector<QuarantineEntry>& candidates)
{
    QuarantinePurgeReport report;
    QSet<QUuid> removed;
    for (const auto& candidate : candidates) {
        auto outcome = purgeEntry(candidate);
        if (outcome.removedID) {
            report.removedEntryIDs.push_back(*outcome.removedID);
            removed.insert(*outcome.removedID);
        }
        report.freedBytes = saturatingAdd(report.freedBytes, outcome.freedBytes);
        report.skipped.insert(report.skipped.end(), outcome.skipped.begin(), outcome.skipped.end());
    }
    if (report.removedEntryIDs.empty())
        return report;

    std::vector<QuarantineEntry> remaining;
    for (const auto& entry : allEntries_) {
        if (!removed.contains(entry.id))
            remaining.push_back(entry);
    }
    if (commitAndKeep(remaining))
        return report;
    // The files are gone whatever the file says: keep them out of every later list and commit.
    allEntries_ = std::move(remaining);
    unsavedRemovals_.unite(removed);
    return std::unexpected(QuarantineError::manifestSaveFailed(report));
}

std::expected<QuarantinePurgeReport, QuarantineStore::OperationError> QuarantineStore::purgeOlderThan(int days,
                                                                                                    std::stop_token stop)
{
    if (days < 0)
        return std::unexpected(QuarantineError{QuarantineError::Kind::invalidAge, {}});
    auto lease = beginOperation(nullptr, std::move(stop));
    if (!lease)
        return std::unexpected(lease.error());
    std::lock_guard guard(mutex_);
    reloadEntries();
    const QDateTime cutOff = now_().addSecs(-qint64(days) * 86400);
    std::vector<QuarantineEntry> candidates;
    for (const auto& entry : allEntries_) {
        if (entry.state == QuarantineEntryState::committed && entry.movedAt < cutOff)
            candidates.push_back(entry);
    }
    auto report = purgeEntries(candidates);
    if (!report)
        return std::unexpected(report.error());
    return *report;
}

std::expected<QuarantinePurgeReport, QuarantineStore::OperationError> QuarantineStore::purgeAll(std::stop_token stop)
{
    return purgeCommittedWhere([](const QuarantineEntry&) { return true; }, std::move(stop));
}

std::expected<QuarantinePurgeReport, QuarantineStore::OperationError>
QuarantineStore::purgeEntriesWithIDs(const QSet<QUuid>& ids, std::stop_token stop)
{
    return purgeCommittedWhere([&ids](const QuarantineEntry& entry) { return ids.contains(entry.id); },
                               std::move(stop));
}

std::expected<QuarantinePurgeReport, QuarantineStore::OperationError>
QuarantineStore::purgeCommittedWhere(const std::function<bool(const QuarantineEntry&)>& chosen,
                                     std::stop_token stop)
{
    auto lease = beginOperation(nullptr, std::move(stop));
    if (!lease)
        return std::unexpected(lease.error());
    std::lock_guard guard(mutex_);
    reloadEntries();
    std::vector<QuarantineEntry> candidates;
    for (const auto& entry : allEntries_) {
        if (entry.state == QuarantineEntryState::committed && chosen(entry))
            candidates.push_back(entry);
    }
    auto report = purgeEntries(candidates);
    if (!report)
        return std::unexpected(report.error());
    return *report;
}

} // namespace sorvaline
