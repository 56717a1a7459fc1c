/*
 * Keeps the list of archive entries in step with the manifest file and the folders under the
 * archive root. open loads the manifest and settles interrupted entries before it hands out the
 * store. commitManifest merges a wanted list with the one on disk, writes the result and then
 * adopts it in memory. mutex_ guards allEntries_ and busy_ between threads, while the operation
 * lock and the manifest's file lock hold off other processes.
 */
#include "actions/ArchiveStore.h"

#include "files/FileStatus.h"

#include "actions/ArchiveManifest.h"
#include "files/ExclusiveFileLock.h"
#include "files/LockFile.h"
#include "actions/ManifestJson.h"
#include "actions/MergeManifest.h"
#include "actions/MissingParents.h"
#include "files/DirectoryStream.h"
#include "files/FilePaths.h"
#include "system/SizeMeasurer.h"
#include "system/StoreLocations.h"

#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

namespace sorvaline {

namespace {

Q_LOGGING_CATEGORY(lcArchive, "sorvaline.archive")

// Something is at the path and it is the file with that identity.
bool hasIdentity(const std::filesystem::path& path, const std::optional<ArchiveFileID>& identity)
{
    // No recorded identity counts as no match, so a member that was never staged cannot pass as
    // restored.
    if (!identity)
        return false;
    const auto status = statusOf(path, FollowLinks::no);
    return status && FileIdentity::of(status->stat) == *identity;
}

} // namespace

// Clears the busy flag when the operation's scope ends, on error returns too. It takes mutex_
// itself, so a guard must not be destroyed by code that already holds it.
ArchiveStore::BusyGuard::~BusyGuard()
{
    if (!store_)
        return;
    std::lock_guard lock(store_->mutex_);
    store_->busy_ = false;
}

// guardian_, transfer_ and checks_ are built from members, since the parameters have been moved
// from by then. Members are initialised in declaration order, so root_, manifestURL_ and
// fileSystem_ must be declared ahead of them.
ArchiveStore::ArchiveStore(std::filesystem::path root, std::filesystem::path manifestURL, std::filesystem::path home,
                           std::shared_ptr<const ShellRunning> shell, PlatformLayout::ArchivePrograms programs,
                           Clock now, std::shared_ptr<StoreOperationLock> operationLock, Seams seams)
    : root_(std::move(root))
    , manifestURL_(std::move(manifestURL))
    , now_(std::move(now))
    , tool_{std::move(shell), std::move(programs)}
    , fileSystem_(seams.fileSystem ? std::move(*seams.fileSystem) : ArchiveFileSystem::live())
    , guardian_{PathCheck{std::move(home), manifestURL_, fileSystem_.base.isVolumeRoot}, root_}
    , transfer_{fileSystem_.base}
    , checks_{root_}
    , operationLock_(operationLock ? std::move(operationLock) : StoreOperationLock::besideFile(manifestURL_))
{
}

std::filesystem::path ArchiveStore::defaultRoot(const PlatformLayout& layout)
{
    return StoreLocations(layout).archiveRoot();
}

// The constructor leaves the manifest unread; loading and repair happen here, where a failure can
// be returned. If either fails, the caller gets no store.
std::expected<std::shared_ptr<ArchiveStore>, ArchiveError>
ArchiveStore::open(std::filesystem::path root, std::filesystem::path manifestURL, std::filesystem::path home,
                   std::shared_ptr<const ShellRunning> shell, PlatformLayout::ArchivePrograms programs, Clock now,
                   std::shared_ptr<StoreOperationLock> operationLock, Seams seams)
{
    std::shared_ptr<ArchiveStore> store(new ArchiveStore(std::move(root), std::move(manifestURL), std::move(home),
                                                         std::move(shell), std::move(programs), std::move(now),
                                                         std::move(operationLock), std::move(seams)));
    auto loaded = ArchiveManifest::load(store->manifestURL_);
    if (!loaded)
        return std::unexpected(loaded.error());
    store->allEntries_ = std::move(*loaded);
    if (auto repaired = store->repairInterruptedEntries(); !repaired)
        return std::unexpected(repaired.error());
    return store;
}

std::expected<ArchiveStore::BusyGuard, ArchiveStore::OperationError> ArchiveStore::markBusy()
{
    std::lock_guard lock(mutex_);
    if (busy_)
        return std::unexpected(ArchiveError(ArchiveError::Kind::busy));
    busy_ = true;
    // The guard is built in place inside the result, so no temporary guard is destroyed while this
    // function still holds mutex_.
    return std::expected<BusyGuard, OperationError>(std::in_place, this);
}

bool ArchiveStore::isBusy()
{
    std::lock_guard lock(mutex_);
    return busy_;
}

// Takes the lease first and rereads the manifest second, so the operation starts from what another
// process may have written while this one waited.
std::expected<StoreOperationLock::Lease, ArchiveStore::OperationError> ArchiveStore::beginOperation()
{
    auto lease = operationLock_->acquire(nullptr);
    if (!lease) {
        if (const auto* busy = std::get_if<StoreOperationError>(&lease.error()))
            return std::unexpected(*busy);
        // A cancelled wait is reported as busy; failures of any other sort become
        // manifestWriteFailed below.
        if (std::holds_alternative<OperationCancelled>(lease.error()))
            return std::unexpected(StoreOperationError::busy());
        return std::unexpected(ArchiveError(ArchiveError::Kind::manifestWriteFailed));
    }
    refresh();
    return std::move(*lease);
}

// Loads the file before taking mutex_, so readers of the list do not wait for the disk. If loading
// fails, the list in memory stays as it was.
void ArchiveStore::refresh()
{
    auto loaded = ArchiveManifest::load(manifestURL_);
    std::lock_guard lock(mutex_);
    if (loaded)
        allEntries_ = std::move(*loaded);
}

std::vector<ArchiveEntry> ArchiveStore::snapshotEntries()
{
    std::lock_guard lock(mutex_);
    return allEntries_;
}

std::vector<ArchiveEntry> ArchiveStore::entries()
{
    // While an operation runs, the list is returned as it stands. A reread would swap out the list
    // that commitManifest passes to mergeManifest.
    if (!isBusy())
        refresh();
    return snapshotEntries();
}

std::vector<ArchiveEntry> ArchiveStore::incompleteEntries()
{
    std::vector<ArchiveEntry> incomplete;
    for (auto& entry : entries()) {
        if (entry.state == ArchiveEntryState::incomplete)
            incomplete.push_back(std::move(entry));
    }
    return incomplete;
}

// Works on a copy and leaves allEntries_ alone until commitManifest succeeds. An id that is not in
// the list changes nothing; the entry is not appended.
std::vector<ArchiveEntry> ArchiveStore::replacingEntry(const ArchiveEntry& entry)
{
    auto list = snapshotEntries();
    for (auto& existing : list) {
        if (existing.id == entry.id)
            existing = entry;
    }
    return list;
}

std::vector<ArchiveEntry> ArchiveStore::withoutEntry(const QUuid& id)
{
    auto list = snapshotEntries();
    std::erase_if(list, [&](const ArchiveEntry& entry) { return entry.id == id; });
    return list;
}

// The file lock spans both the load and the write, so no other holder of that lock can change the
// manifest between them. The list in memory takes over the merged entries only after the write
// succeeded.
std::expected<void, ArchiveError> ArchiveStore::commitManifest(const std::vector<ArchiveEntry>& desired)
{
    std::vector<ArchiveEntry> merged;
    std::expected<void, ArchiveError> written;
    {
        auto fileLock = ExclusiveFileLock::acquire(lockFilePath(manifestURL_));
        if (!fileLock)
            return std::unexpected(ArchiveError(ArchiveError::Kind::manifestWriteFailed));
        auto disk = ArchiveManifest::load(manifestURL_);
        if (!disk) {
            // An unreadable manifest is reported and not overwritten.
            written = std::unexpected(disk.error());
        } else {
            merged = mergeManifest(snapshotEntries(), desired, *disk, {});
            written = fileSystem_.writeManifest(merged, manifestURL_);
        }
    } // the manifest's lock goes before any refresh
    if (!written) {
        // Goes back to what the disk holds, as the failed change must not linger in memory.
        refresh();
        return written;
    }
    std::lock_guard lock(mutex_);
    allEntries_ = std::move(merged);
    return {};
}

void ArchiveStore::discardEntry(const ArchiveEntry& entry)
{
    // The disk is asked only when the commit failed. The folder may still go if the manifest there
    // shows the entry as pending or does not list it.
    if (commitManifest(withoutEntry(entry.id)) || entryFolderIsDisposable(entry))
        removeArchiveFolder(entry);
}

// Reads the manifest from disk instead of the list in memory, because the question is what the
// next open will find. An unreadable manifest answers false, which keeps the folder.
bool ArchiveStore::entryFolderIsDisposable(const ArchiveEntry& entry) const
{
    auto disk = ArchiveManifest::load(manifestURL_);
    if (!disk)
        return false;
    for (const auto& stored : *disk) {
        if (stored.id == entry.id)
            return stored.state == ArchiveEntryState::pending;
    }
    return true;
}

// Returns the folder only when its removal failed. nullopt covers both a removed folder and one
// that did not verify and was left untouched.
std::optional<std::filesystem::path> ArchiveStore::removeArchiveFolder(const ArchiveEntry& entry) const
{
    const auto folder = checks_.verifiedArchiveFolder(entry);
    if (!folder)
        return std::nullopt;
    if (fileSystem_.remove(*folder))
        return std::nullopt;
    return folder;
}

// Walks up to the first existing ancestor and lists what is missing from the top down. With only
// /a present, /a/b/c gives /a/b and then /a/b/c, the order in which they can be created.
std::vector<std::filesystem::path> ArchiveStore::missingDirectories(const std::filesystem::path& folder)
{
    const auto path = trimmedPath(folder);
    if (path == "/" || path.empty() || entryExists(path))
        return {};
    auto missing = missingDirectories(deletingLastComponent(path));
    missing.push_back(path);
    return missing;
}

// Accepts one or two plain components, matching the two forms of contentPath: "Photos" and
// "Trips/a.jpg" pass. "a/b/c" has three pieces, and "a/" splits into "a" and an empty piece, so
// both fail.
bool ArchiveStore::isSafeContentPath(const QString& contentPath)
{
    if (contentPath.startsWith(u'/') || contentPath.contains(QChar(u'\0')))
        return false;
    const auto pieces = contentPath.split(u'/');
    if (pieces.size() < 1 || pieces.size() > 2)
        return false;
    for (const auto& piece : pieces) {
        if (piece.isEmpty() || piece == u"." || piece == u"..")
            return false;
    }
    return true;
}

// Repair at open

std::expected<void, ArchiveError> ArchiveStore::repairInterruptedEntries()
{
    const auto interrupted = [](const ArchiveEntry& entry) {
        return entry.state == ArchiveEntryState::pending || entry.state == ArchiveEntryState::deleting
            || entry.state == ArchiveEntryState::restoring;
    };
    // A cheap look without the lease: if no entry was interrupted and no folder lacks an owner,
    // opening takes no lock.
    const auto current = snapshotEntries();
    if (std::none_of(current.begin(), current.end(), interrupted) && unownedEntryFolders(current).empty())
        return {};
    // Another process at work on the stores may be the very operation that looks interrupted.
    auto lease = operationLock_->tryAcquire(nullptr);
    // Without the lease the store still opens, with its entries as loaded, and the repair is left
    // to a later open.
    if (!lease || !*lease)
        return {};
    // The list loaded by open may be out of date by the time the lease is held, so the repair
    // works from a fresh read.
    auto reread = ArchiveManifest::load(manifestURL_);
    if (!reread)
        return std::unexpected(reread.error());
    {
        std::lock_guard lock(mutex_);
        allEntries_ = *reread;
    }
    auto recovered = recoverEntries(*reread);
    // The manifest is written only if recovery changed something.
    if (recovered != *reread) {
        if (auto committed = commitManifest(recovered); !committed)
            return committed;
    }
    // Runs after the commit, so folders of entries that recovery has just dropped count as unowned
    // if they are still there.
    removeUnownedEntryFolders();
    return {};
}

std::vector<QUuid> ArchiveStore::unownedEntryFolders(const std::vector<ArchiveEntry>& entries) const
{
    std::vector<QUuid> unowned;
    const auto names = listNames(root_, FollowLinks::yes);
    if (!names)
        return unowned;
    for (const auto& name : *names) {
        const QString text = QString::fromStdString(name);
        const auto id = ManifestJson::uuid(text);
        // The name must come back unchanged from uuidString, so an id in another spelling, a plain
        // file or a foreign folder is passed over.
        if (!id || ManifestJson::uuidString(*id) != text || !isRealDirectory(root_ / name))
            continue;
        if (std::none_of(entries.begin(), entries.end(), [&](const ArchiveEntry& entry) { return entry.id == *id; }))
            unowned.push_back(*id);
    }
    return unowned;
}

// A kill between an entry's removal from the manifest and its folder's removal (a restore, a withdrawal)
// leaves a folder no entry owns, zips and all. Under the lease, the manifest on disk is complete: what it
// does not own goes. Without a manifest file nothing is known to be owned, so nothing goes. Each removal
// is recorded: a manifest out of step with the folders (one put back from a backup) takes zips with it.
void ArchiveStore::removeUnownedEntryFolders()
{
    // load answers a missing file with an empty list, which would make every entry folder look
    // unowned.
    if (!entryExists(manifestURL_))
        return;
    const auto owners = ArchiveManifest::load(manifestURL_);
    if (!owners)
        return;
    for (const auto& id : unownedEntryFolders(*owners)) {
        // A throwaway entry with just the id and the expected path, which is all
        // verifiedArchiveFolder reads.
        ArchiveEntry unowned;
        unowned.id = id;
        unowned.archiveURL = trimmedPath(root_) / unowned.idText().toStdString();
        const auto folder = checks_.verifiedArchiveFolder(unowned);
        if (!folder)
            continue;
        // Measured before the removal, since afterwards there is nothing left to measure. A
        // partial count of 4096 is logged as "at least 4096 bytes".
        const DirectoryStats size = SizeMeasurer::measure(*folder);
        const QString measured = QStringLiteral("%1%2 bytes")
                                     .arg(size.partial ? QStringLiteral("at least ") : QString())
                                     .arg(size.allocatedBytes);
        // A removal that stops part-way has still taken zips: what it held is recorded all the same.
        if (const auto removed = fileSystem_.remove(*folder); removed)
            qCWarning(lcArchive).noquote()
                << QStringLiteral("Removed the archive folder %1, which no entry of the manifest owns: %2")
                       .arg(unowned.idText(), measured);
        else
            qCWarning(lcArchive).noquote()
                << QStringLiteral("Could not remove all of the archive folder %1, which no entry of the manifest owns "
                                  "and which held %2; some of it may be gone: %3")
                       .arg(QFile::decodeName(folder->c_str()), measured,
                            QString::fromStdString(removed.error().describe()));
    }
}

// Settles entries in their stored order and leaves the manifest to the caller. Folders on disk may
// already be removed here, while a dropped entry is still on record.
std::vector<ArchiveEntry> ArchiveStore::recoverEntries(const std::vector<ArchiveEntry>& entries)
{
    std::vector<ArchiveEntry> result;
    for (const auto& entry : entries) {
        switch (entry.state) {
        case ArchiveEntryState::pending:
            if (auto kept = recoverPendingEntry(entry))
                result.push_back(std::move(*kept));
            break;
        case ArchiveEntryState::deleting:
            result.push_back(recoverDeletingEntry(entry));
            break;
        case ArchiveEntryState::restoring:
            if (auto kept = recoverRestoringEntry(entry))
                result.push_back(std::move(*kept));
            break;
        case ArchiveEntryState::committed:
        case ArchiveEntryState::incomplete:
            result.push_back(entry);
            break;
        }
    }
    return result;
}

// Originals count as present only with their recorded identity, so another file now at the same
// path does not pass for one.
std::optional<ArchiveEntry> ArchiveStore::recoverPendingEntry(const ArchiveEntry& entry)
{
    std::vector<std::filesystem::path> present;
    for (const auto& member : entry.members) {
        if (hasIdentity(member.original, member.identity))
            present.push_back(member.original);
    }
    // All originals are in place, so the zips are not needed. If the run ends after the folder is
    // gone but before the commit, the next open finds the same situation and drops the entry then.
    // An entry without members also ends here.
    if (present.size() == entry.members.size()) {
        removeArchiveFolder(entry);
        return std::nullopt;
    }
    // At least one original is gone, so its zip may be the last copy. The folder stays, and the
    // zips are checked again before the entry can count as committed.
    auto restamped = restampZips(entry);
    if (!restamped) {
        auto incomplete = entry;
        incomplete.state = ArchiveEntryState::incomplete;
        return incomplete;
    }
    return checks_.finishedEntry(*restamped, present);
}

// All or nothing: one zip that is missing, fails verification or differs from its stamp discards
// the whole result, and the passed entry stays unchanged.
std::optional<ArchiveEntry> ArchiveStore::restampZips(const ArchiveEntry& entry) const
{
    const auto folder = checks_.verifiedArchiveFolder(entry);
    if (!folder)
        return std::nullopt;
    auto restamped = entry;
    for (auto& member : restamped.members) {
        const auto zip = ArchiveFolderChecks::zipURL(member, *folder);
        if (!zip || !tool_.verify(*zip, member.entryCount))
            return std::nullopt;
        const auto status = statusOf(*zip, FollowLinks::no);
        if (!status || !S_ISREG(status->stat.st_mode))
            return std::nullopt;
        const struct stat& st = status->stat;
        const ArchiveZipStamp fresh{FileIdentity::of(st), st.st_size, std::int64_t(st.st_mtim.tv_sec),
                                    std::int64_t(st.st_mtim.tv_nsec)};
        // A stamp already on record must still match; only members without one receive the fresh
        // stamp.
        if (member.zip && *member.zip != fresh)
            return std::nullopt;
        member.zip = fresh;
    }
    return restamped;
}

// Whatever now lies at an original's path counts as remaining, whatever its identity. Zips are
// held to the stamps on record, so a member without a stamp makes the entry incomplete.
ArchiveEntry ArchiveStore::recoverDeletingEntry(const ArchiveEntry& entry) const
{
    std::vector<std::filesystem::path> remaining;
    for (const auto& member : entry.members) {
        if (entryExists(member.original))
            remaining.push_back(member.original);
    }
    return checks_.finishedEntry(entry, remaining);
}

std::optional<ArchiveEntry> ArchiveStore::recoverRestoringEntry(const ArchiveEntry& entry)
{
    const bool allBack = std::all_of(entry.members.begin(), entry.members.end(), [](const ArchiveMember& member) {
        return hasIdentity(member.original, member.stagedIdentity);
    });
    // Each original now has the identity its staged copy had, so the restore had finished moving
    // and only the clean-up was left. An entry without members passes as well.
    if (allBack) {
        removeArchiveFolder(entry);
        return std::nullopt;
    }
    auto candidate = entry;
    // Prepares the entry as it would look with the restore undone; it is used only if the zips
    // still match their stamps.
    for (auto& member : candidate.members)
        member.stagedIdentity.reset();
    candidate.createdDirectories.clear();
    auto settled = checks_.finishedEntry(candidate, entry.remainingOriginals);
    const auto folder = checks_.verifiedArchiveFolder(entry);
    if (settled.state == ArchiveEntryState::committed && folder) {
        // zipURL refuses the name "restore", so no member's zip can be what is removed here. A
        // failed removal does not stop the entry from returning to committed.
        if (entryExists(*folder / "restore"))
            (void)fileSystem_.remove(*folder / "restore");
        removeCreatedDirectories(entry.createdDirectories);
        return settled;
    }
    // Starts from the recorded entry, not the candidate, so the staged identities and created
    // directories stay on record.
    auto incomplete = entry;
    incomplete.state = ArchiveEntryState::incomplete;
    return incomplete;
}

} // namespace sorvaline
