/*
 * Moves scanned items into quarantine folders and keeps the manifest in step with the files.
 * quarantine takes the operation lease, then the mutex, gets the roots from the guardian, plans
 * the moves, prepares the folders, records the entry as pending, transfers the files and records
 * the outcome. Its manifest changes go through commitAndKeep, which merges with the file under the
 * file lock and only then replaces allEntries_. That list is the view last seen; the member reads
 * reload it under the same mutex, while the static reads go to the file alone.
 */
#include "actions/QuarantineStore.h"

#include "files/ExclusiveFileLock.h"
#include "files/LockFile.h"
#include "actions/MergeManifest.h"
#include "actions/QuarantineManifest.h"
#include "model/ByteCount.h"
#include "model/FileURL.h"
#include "files/FilePaths.h"

#include "files/FileStatus.h"

#include <algorithm>

namespace sorvaline {

namespace {

// Only empty folders go, each removed from the folder that was held open above it.
template <typename Prepared>
void cleanUpEntryFolders(const std::vector<Prepared>& folders)
{
    // The entry folder goes first, since its day folder is not empty before that. Results are
    // ignored: a day folder that still holds another entry simply stays, and the root itself is
    // not removed.
    for (const auto& folder : folders) {
        if (folder.day)
            (void)folder.day->removeEmptyChild(lastComponent(folder.path));
        if (folder.root)
            (void)folder.root->removeEmptyChild(lastComponent(deletingLastComponent(folder.path)));
    }
}

// Creates `name` in `parent` unless it is there, and opens it without following a link.
std::expected<std::shared_ptr<const HeldFolder>, SystemCallError> makeAndHold(const HeldFolder& parent,
                                                                              const std::string& name)
{
    // Folders of the quarantine hold the user's files: nobody else needs to look into them.
    auto held = parent.makeChild(name, 0700);
    if (!held)
        return std::unexpected(held.error());
    return std::make_shared<const HeldFolder>(std::move(*held));
}

} // namespace

// Members are built in the order the header declares them. guardian_, transfer_ and operationLock_
// read manifestURL_, quarantineRoot_, home_ and fileSystem_, so those must stay declared first;
// the parameters they came from have been moved from by then.
QuarantineStore::QuarantineStore(std::filesystem::path manifestURL, QuarantineRootFunction quarantineRoot,
                                 std::filesystem::path home, Clock now,
                                 std::shared_ptr<StoreOperationLock> operationLock, Seams seams)
    : manifestURL_(std::move(manifestURL))
    , quarantineRoot_(std::move(quarantineRoot))
    , home_(std::move(home))
    , now_(std::move(now))
    , fileSystem_(seams.fileSystem ? *seams.fileSystem : QuarantineFileSystem::live())
    , guardian_{home_, manifestURL_, fileSystem_, quarantineRoot_}
    , transfer_{fileSystem_}
    , operationLock_(operationLock ? std::move(operationLock) : StoreOperationLock::besideFile(manifestURL_))
    , manifestWriter_(seams.writeManifest ? std::move(seams.writeManifest) : ManifestWriter(&QuarantineManifest::write))
    , beforeDelete_(std::move(seams.beforeDelete))
{
}

std::expected<std::shared_ptr<QuarantineStore>, QuarantineError>
QuarantineStore::open(std::filesystem::path manifestURL, QuarantineRootFunction quarantineRoot,
                      std::filesystem::path home, Clock now, std::shared_ptr<StoreOperationLock> operationLock,
                      Seams seams)
{
    std::shared_ptr<QuarantineStore> store(new QuarantineStore(std::move(manifestURL), std::move(quarantineRoot),
                                                               std::move(home), std::move(now),
                                                               std::move(operationLock), std::move(seams)));
    // load needs the mutex held. The guard is declared after the store, so when loading fails it
    // unlocks before the store and its mutex are destroyed.
    std::lock_guard guard(store->mutex_);
    if (auto loaded = store->load(); !loaded)
        return std::unexpected(loaded.error());
    return store;
}

QuarantineRootFunction QuarantineStore::makeQuarantineRoot(const std::filesystem::path& home)
{
    return QuarantineLayout::makeQuarantineRoot(home);
}

std::expected<void, QuarantineError> QuarantineStore::load()
{
    auto loaded = QuarantineManifest::load(manifestURL_);
    if (!loaded)
        return std::unexpected(loaded.error());
    allEntries_ = std::move(*loaded);
    if (QuarantineManifest::reconcile(allEntries_) == allEntries_)
        return {};

    // Pending entries are settled only when nobody else is working on the store right now.
    auto lease = operationLock_->tryAcquire(nullptr);
    // A busy or failing lock does not fail the opening. The entries stay pending in allEntries_,
    // since whoever holds the lock may still be moving their files.
    if (!lease || !*lease)
        return {};
    auto fileLock = ExclusiveFileLock::acquire(lockFilePath(manifestURL_));
    if (!fileLock)
        return std::unexpected(QuarantineError(QuarantineError::Kind::manifestWriteFailed));
    // The file is read again under both locks, because another process may have changed it since
    // the first read; writing a repair of the older copy would undo that change.
    auto current = QuarantineManifest::load(manifestURL_);
    if (!current)
        return std::unexpected(current.error());
    auto repaired = QuarantineManifest::reconcile(*current);
    if (!writeManifest(repaired))
        return std::unexpected(QuarantineError(QuarantineError::Kind::manifestWriteFailed));
    allEntries_ = std::move(repaired);
    return {};
}

void QuarantineStore::reloadEntries()
{
    auto loaded = QuarantineManifest::load(manifestURL_);
    if (!loaded)
        return; // unreadable now: keep what was last seen
    std::vector<QuarantineEntry> kept;
    kept.reserve(loaded->size());
    for (auto& entry : *loaded) {
        // An id in unsavedRemovals_ is left out even if the file still lists it, so a reload does
        // not bring the entry back.
        if (!unsavedRemovals_.contains(entry.id))
            kept.push_back(std::move(entry));
    }
    allEntries_ = std::move(kept);
}

// Works on a copy, because allEntries_ must stay as last seen until commitManifest has merged
// against it. An unknown id leaves the list unchanged.
std::vector<QuarantineEntry> QuarantineStore::replacingEntry(const QuarantineEntry& entry) const
{
    auto list = allEntries_;
    for (auto& existing : list) {
        if (existing.id == entry.id)
            existing = entry;
    }
    return list;
}

std::expected<void, SystemCallError> QuarantineStore::writeManifest(const std::vector<QuarantineEntry>& entries) const
{
    return manifestWriter_(entries, manifestURL_);
}

std::expected<std::vector<QuarantineEntry>, QuarantineError>
QuarantineStore::commitManifest(const std::vector<QuarantineEntry>& desired)
{
    // The lock covers reading, merging and writing, so no other holder of it can change the file
    // between the load and the write.
    auto fileLock = ExclusiveFileLock::acquire(lockFilePath(manifestURL_));
    if (!fileLock)
        return std::unexpected(QuarantineError(QuarantineError::Kind::manifestWriteFailed));
    auto disk = QuarantineManifest::load(manifestURL_);
    if (!disk)
        return std::unexpected(disk.error());
    auto merged = mergeManifest(allEntries_, desired, *disk, unsavedRemovals_);
    if (!writeManifest(merged))
        return std::unexpected(QuarantineError(QuarantineError::Kind::manifestWriteFailed));
    return merged;
}

std::expected<void, QuarantineError> QuarantineStore::commitAndKeep(const std::vector<QuarantineEntry>& desired)
{
    auto committed = commitManifest(desired);
    if (!committed)
        return std::unexpected(committed.error());
    allEntries_ = std::move(*committed);
    unsavedRemovals_.clear();
    return {};
}

std::expected<StoreOperationLock::Lease, QuarantineStore::OperationError>
QuarantineStore::beginOperation(const StoreOperationLease* outer, std::stop_token stop)
{
    auto lease = operationLock_->acquire(outer, std::move(stop));
    if (lease)
        return std::move(*lease);
    return std::unexpected(std::visit(
        [](const auto& failure) -> OperationError {
            using Failure = std::decay_t<decltype(failure)>;
            // FileLockError is not an alternative of OperationError, so it is turned into a
            // QuarantineError, while other failures pass through unchanged. The test must be if
            // constexpr, as the plain return would not compile for FileLockError.
            if constexpr (std::is_same_v<Failure, FileLockError>)
                return QuarantineError(QuarantineError::Kind::manifestWriteFailed);
            else
                return failure;
        },
        lease.error()));
}

QuarantineEntry QuarantineStore::planMoves(const ScanItem& item, const std::vector<std::filesystem::path>& roots) const
{
    QuarantineEntry entry;
    entry.id = QUuid::createUuid();
    entry.itemID = item.id;
    entry.title = item.title;
    entry.movedAt = QDateTime::fromSecsSinceEpoch(now_().toSecsSinceEpoch(), Qt::UTC);
    entry.bytes = item.size;
    entry.state = QuarantineEntryState::pending;
    // The day folder follows the system time zone although movedAt is in UTC: a move at 23:30 UTC
    // goes into the next day's folder where local time is one hour ahead.
    const std::string day = QuarantineLayout::dayFolderName(entry.movedAt).toStdString();
    const std::string folder = entry.idText().toStdString();
    for (std::size_t i = 0; i < item.urls.size() && i < roots.size(); ++i) {
        QuarantineMove move;
        move.original = item.urls[i];
        // A second location named notes.txt is planned as root/day/id/1-notes.txt, with the root
        // that belongs to the same index.
        move.stored = trimmedPath(roots[i]) / day / folder / QuarantineLayout::storedName(i, lastComponent(item.urls[i]));
        if (const auto volume = fileSystem_.volume(item.urls[i])) {
            move.volumeUUID = volume->uuid;
            move.volumeRoot = volume->mountPoint;
        }
        entry.moves.push_back(std::move(move));
    }
    return entry;
}

std::expected<std::vector<QuarantineStore::PreparedFolder>, QuarantineError>
QuarantineStore::prepareFolders(const QuarantineEntry& pending, const std::vector<std::filesystem::path>& entryFolders,
                                std::vector<QuarantineStep>& steps) const
{
    std::vector<PreparedFolder> prepared;
    const auto refuse = [&](QuarantineError::Kind kind, const QString& path) {
        // A refusal first takes away the empty folders made so far, so the caller has to clean up
        // only after a successful return.
        cleanUpEntryFolders(prepared);
        return std::unexpected(QuarantineError(kind, path));
    };
    for (const auto& folder : entryFolders) {
        const auto unavailable = [&] { return refuse(QuarantineError::Kind::rootUnavailable, pathText(folder)); };
        PreparedFolder made{folder, nullptr, nullptr, nullptr};
        const auto dayPath = deletingLastComponent(folder);
        const auto rootPath = deletingLastComponent(dayPath);
        // The root's own folder is taken as given (the home folder or a mount point); from the root down
        // no link is followed, so no file can be sent out of the quarantine through one.
        auto base = HeldFolder::open(deletingLastComponent(rootPath));
        // Each level is made through the one held above it. The first failure is handed down the
        // chain, so nothing is made below it.
        auto root = base ? makeAndHold(*base, lastComponent(rootPath)) : std::unexpected(base.error());
        if (root)
            made.root = *root;
        auto day = root ? makeAndHold(**root, lastComponent(dayPath)) : std::unexpected(root.error());
        if (day)
            made.day = *day;
        auto entry = day ? makeAndHold(**day, lastComponent(folder)) : std::unexpected(day.error());
        if (entry)
            made.entry = *entry;
        // Added before the failure check, so that refuse also cleans up a chain of folders that
        // was only partly made.
        prepared.push_back(std::move(made));
        if (!entry)
            return unavailable();
        // Every planned stored path must name an item directly in this very entry folder, as restore and
        // purge will check it; otherwise nothing moves.
        const auto found = QuarantineLayout::storedEntryFolder(folder / "probe", pending.id, rootPath);
        const auto foundStatus = found ? statusOf(*found, FollowLinks::yes) : std::unexpected(SystemCallError{});
        // The folder found by path is compared with the one held open, so another folder put under
        // the same path is refused.
        if (!foundStatus || !(*entry)->isSameFolder(foundStatus->stat))
            return unavailable();
    }
    for (auto& step : steps) {
        const auto folder = deletingLastComponent(step.target);
        const auto name = lastComponent(step.target);
        const auto held = std::find_if(prepared.begin(), prepared.end(),
                                       [&](const PreparedFolder& p) { return p.path == folder; });
        // The target must be a plain name directly in a held folder; "." or ".." would name the
        // folder itself or the one above it.
        if (held == prepared.end() || name.empty() || name == "." || name == ".." || folder / name != step.target)
            return refuse(QuarantineError::Kind::rootUnavailable, pathText(step.target));
        step.targetFolder = held->entry;
    }
    // This runs once the target folders exist. One source on another volume, or one whose volume
    // cannot be determined, refuses the whole entry before any file moves.
    for (const auto& step : steps) {
        const auto same = fileSystem_.sameVolume(deletingLastComponent(step.source), deletingLastComponent(step.target));
        if (!same || !*same)
            return refuse(QuarantineError::Kind::differentVolume, step.path);
    }
    return prepared;
}

std::expected<QuarantineEntry, QuarantineStore::OperationError>
QuarantineStore::quarantine(const ScanItem& item, const StoreOperationLease* outer, std::stop_token stop)
{
    auto lease = beginOperation(outer, std::move(stop));
    if (!lease)
        return std::unexpected(lease.error());
    // The mutex is taken after the lease, so reads on other threads are not held up while this
    // call waits for another operation.
    std::lock_guard guard(mutex_);

    auto roots = guardian_.check(item);
    if (!roots)
        return std::unexpected(roots.error());
    const QuarantineEntry pending = planMoves(item, *roots);

    std::vector<QuarantineStep> steps;
    std::vector<std::filesystem::path> entryFolders;
    for (std::size_t i = 0; i < pending.moves.size(); ++i) {
        const auto& move = pending.moves[i];
        steps.push_back(QuarantineStep{move.original, move.stored, pathText(move.original)});
        // scannedAs may be shorter than the list of moves or have gaps; such a step carries no
        // identity to check.
        if (i < item.scannedAs.size() && item.scannedAs[i])
            steps.back().identity = FileIdentity{item.scannedAs[i]->device, item.scannedAs[i]->inode};
        const auto folder = deletingLastComponent(move.stored);
        // Locations with the same root share one entry folder, so three locations under two roots
        // give two folders to prepare.
        if (std::find(entryFolders.begin(), entryFolders.end(), folder) == entryFolders.end())
            entryFolders.push_back(folder);
    }
    const auto prepared = prepareFolders(pending, entryFolders, steps);
    if (!prepared)
        return std::unexpected(prepared.error());

    // The entry is on record before the first file moves, so a crash at any point can be explained.
    auto withPending = allEntries_;
    withPending.push_back(pending);
    if (auto recorded = commitAndKeep(withPending); !recorded) {
        cleanUpEntryFolders(*prepared);
        return std::unexpected(recorded.error());
    }

    const auto outcome = transfer_.perform(steps);
    if (outcome.is<QuarantineTransferOutcome::Completed>()) {
        QuarantineEntry committed = pending;
        committed.state = QuarantineEntryState::committed;
        // The files have moved but the manifest may still say pending; a later reconcile that
        // finds every stored path present settles the entry as committed.
        if (!commitAndKeep(replacingEntry(committed)))
            return std::unexpected(QuarantineError(QuarantineError::Kind::movedButNotRecorded, steps.front().path));
        return committed;
    }
    if (const auto* rolledBack = outcome.get<QuarantineTransferOutcome::RolledBack>()) {
        // The first commit put the pending entry in allEntries_, so taking it back means
        // committing the list without it.
        std::vector<QuarantineEntry> without;
        for (const auto& entry : allEntries_) {
            if (entry.id != pending.id)
                without.push_back(entry);
        }
        (void)commitAndKeep(without); // if this fails the pending entry settles at a later opening
        cleanUpEntryFolders(*prepared);
        return std::unexpected(rolledBack->error);
    }
    // Some files may now lie in the quarantine, so the entry folders are kept and the entry is
    // listed as incomplete. If that cannot be recorded, the recording error is returned instead of
    // the transfer's.
    const auto* partial = outcome.get<QuarantineTransferOutcome::PartiallyMoved>();
    QuarantineEntry incomplete = pending;
    incomplete.state = QuarantineEntryState::incomplete;
    if (auto recorded = commitAndKeep(replacingEntry(incomplete)); !recorded)
        return std::unexpected(recorded.error());
    return std::unexpected(partial->error);
}

std::vector<QuarantineEntry> QuarantineStore::entries()
{
    std::lock_guard guard(mutex_);
    reloadEntries();
    return allEntries_;
}

std::vector<QuarantineEntry> QuarantineStore::incompleteEntries()
{
    std::lock_guard guard(mutex_);
    reloadEntries();
    std::vector<QuarantineEntry> incomplete;
    for (const auto& entry : allEntries_) {
        if (entry.state == QuarantineEntryState::incomplete)
            incomplete.push_back(entry);
    }
    return incomplete;
}

std::int64_t QuarantineStore::totalBytes()
{
    std::lock_guard guard(mutex_);
    reloadEntries();
    std::int64_t total = 0;
    // Entries of every state count, pending and incomplete ones included.
    for (const auto& entry : allEntries_)
        total = saturatingAdd(total, entry.bytes);
    return total;
}

std::expected<QuarantineSummary, QuarantineError> QuarantineStore::summary(const std::filesystem::path& manifestURL)
{
    const auto loaded = QuarantineManifest::load(manifestURL);
    // Unlike totalBytes, this reports an unreadable file as an error, as there is no earlier view
    // to fall back on.
    if (!loaded)
        return std::unexpected(loaded.error());
    QuarantineSummary result;
    result.entries = std::int64_t(loaded->size());
    for (const auto& entry : *loaded)
        result.bytes = saturatingAdd(result.bytes, entry.bytes);
    return result;
}

std::expected<std::vector<QuarantineEntry>, QuarantineError>
QuarantineStore::sortedEntries(const std::filesystem::path& manifestURL)
{
    auto loaded = QuarantineManifest::load(manifestURL);
    if (!loaded)
        return std::unexpected(loaded.error());
    // planMoves sets movedAt in whole seconds, so entries moved within the same second tie; the id
    // text then keeps their order the same at each call.
    std::stable_sort(loaded->begin(), loaded->end(), [](const QuarantineEntry& a, const QuarantineEntry& b) {
        if (a.movedAt != b.movedAt)
            return a.movedAt < b.movedAt;
        return a.idText() < b.idText();
    });
    return loaded;
}

} // namespace sorvaline
