/*
 * Moves quarantined items back to their original places, and works out for restore and purge alike
 * where a stored item now is. storedStatus adjusts a recorded move to the disk's present mount
 * point, then classes the item as present, gone, outside the store, or out of reach. Present items
 * become transfer steps tied to an open folder and a file identity. restoreEntry checks all steps
 * and targets, opens the target folders, saves the entry as pending and lets moveBack do the
 * transfer and settle the list. rollBackToOriginals follows a similar path but answers only with
 * true or false.
 */
#include "actions/QuarantineStore.h"

#include "actions/MissingParents.h"
#include "files/DirectoryStream.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "model/FileURL.h"
#include "files/FileIdentity.h"
#include "files/FilePaths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

namespace {

// Compares device and inode numbers, so two spellings of a path or a link and its target count as
// the same file. If either cannot be looked up the answer is false.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto first = statusOf(a, FollowLinks::yes);
    const auto second = statusOf(b, FollowLinks::yes);
    return first && second && first->stat.st_dev == second->stat.st_dev && first->stat.st_ino == second->stat.st_ino;
}

// `path` lies strictly below `root`, compared component by component after standardising both.
std::optional<std::vector<std::string>> componentsBelow(const std::filesystem::path& path,
                                                        const std::filesystem::path& root)
{
    const auto pathParts = urlPathComponents(standardizedPath(path));
    const auto rootParts = urlPathComponents(standardizedPath(root));
    // The size test rules out the root itself. Whole components are compared, so "/Volumes/AB"
    // does not count as below "/Volumes/A".
    if (pathParts.size() <= rootParts.size() || !componentsStartWith(pathParts, rootParts))
        return std::nullopt;
    return std::vector<std::string>(pathParts.begin() + std::ptrdiff_t(rootParts.size()), pathParts.end());
}

std::filesystem::path appending(const std::filesystem::path& base, const std::vector<std::string>& components)
{
    auto parts = urlPathComponents(base);
    parts.insert(parts.end(), components.begin(), components.end());
    return pathFromComponents(parts);
}

} // namespace

// A disk may come back under another mount point. With volumeRoot "/Volumes/A" and the disk now at
// "/Volumes/B", "/Volumes/A/x/y" becomes "/Volumes/B/x/y" for both the stored and the original
// path. A move without a volume ID or recorded root is returned unchanged; nullopt means the disk
// is not mounted or one of the paths does not lie below its recorded root.
std::optional<QuarantineMove> QuarantineStore::rebasedMove(const QuarantineMove& move) const
{
    if (!move.volumeUUID)
        return move;
    const auto mountPoint = fileSystem_.mountPoint(*move.volumeUUID);
    if (!mountPoint)
        return std::nullopt;
    if (!move.volumeRoot)
        return move;
    if (standardizedPath(*move.volumeRoot) == standardizedPath(*mountPoint))
        return move;
    const auto storedBelow = componentsBelow(move.stored, *move.volumeRoot);
    const auto originalBelow = componentsBelow(move.original, *move.volumeRoot);
    if (!storedBelow || !originalBelow)
        return std::nullopt;
    return QuarantineMove{appending(*mountPoint, *originalBelow), appending(*mountPoint, *storedBelow),
                          move.volumeUUID, *mountPoint};
}

// Proves that an existing folder is the quarantine root of the expected disk. The volume ID guards
// against another disk mounted at the same path.
bool QuarantineStore::isVerifiedRoot(const std::filesystem::path& folder, const QString& volumeUUID) const
{
    if (!isRealDirectory(folder))
        return false;
    const auto volume = fileSystem_.volume(folder);
    if (!volume || volume->uuid != volumeUUID)
        return false;
    // sameFile follows links and would by itself accept a link leading to the root, which is why
    // the folder itself is tested first.
    const auto root = quarantineRoot_(folder);
    return root && sameFile(*root, folder);
}

// Counterpart of isVerifiedRoot for a root that no longer exists. With no folder left to compare,
// it matches the last name as text and the parent folder by identity, on the expected volume.
bool QuarantineStore::isRemovedRoot(const std::filesystem::path& folder, const QString& volumeUUID) const
{
    const auto parent = deletingLastComponent(folder);
    if (!statusOf(parent, FollowLinks::no))
        return false;
    const auto volume = fileSystem_.volume(folder);
    if (!volume || volume->uuid != volumeUUID)
        return false;
    const auto root = quarantineRoot_(folder);
    if (!root || lastComponent(*root) != lastComponent(folder))
        return false;
    return sameFile(parent, deletingLastComponent(*root));
}

// Decides what a failed lookup of a stored item means. Gone is given only when the place where the
// root belongs can be verified on the right disk; otherwise the absence proves nothing.
QuarantineStoredStatus QuarantineStore::missingStoredStatus(int errorNumber, const QuarantineMove& move) const
{
    // These two errors say that the path does not exist. Others, such as a denied permission,
    // leave open whether the item is there.
    if (errorNumber != ENOENT && errorNumber != ENOTDIR)
        return {QuarantineStoredStatus::RootUnusable{}};
    // Without a volume ID, a missing item cannot be told from one on an unplugged disk.
    if (!move.volumeUUID)
        return {QuarantineStoredStatus::DiskNotConnected{}};
    auto parts = urlPathComponents(move.stored);
    // Three components are cut off below, so at least four are needed to leave anything for the
    // root.
    if (parts.size() < 4)
        return {QuarantineStoredStatus::RootUnusable{}};
    parts.resize(parts.size() - 3); // item, entry folder, day folder
    const auto expectedRoot = pathFromComponents(parts);
    const auto rootStatus = statusOf(expectedRoot, FollowLinks::no);
    // Only a plain ENOENT for the root leads to the removed-root test. A root that exists, or
    // fails in some other way, has to pass as a verified one.
    const bool verified = rootStatus || rootStatus.error().error != ENOENT
        ? isVerifiedRoot(expectedRoot, *move.volumeUUID)
        : isRemovedRoot(expectedRoot, *move.volumeUUID);
    if (verified)
        return {QuarantineStoredStatus::Gone{move}};
    return {QuarantineStoredStatus::RootUnusable{}};
}

// Second check behind a Gone status. It walks from the root through day and entry folder to the
// item, each opened from the one before, and accepts only ENOENT as proof that a step is missing.
// In doubt it answers false, which storedStatus turns into Outside.
bool QuarantineStore::isProvenGone(const std::filesystem::path& stored) const
{
    auto parts = urlPathComponents(stored);
    if (parts.size() < 4)
        return false;
    // The layout is root, day folder, entry folder, item, so the last three components are taken
    // from the end.
    const std::string item = parts.back();
    const std::string entryName = parts[parts.size() - 2];
    const std::string day = parts[parts.size() - 3];
    parts.resize(parts.size() - 3);
    const auto rootPath = pathFromComponents(parts);
    const auto rootStatus = statusOf(rootPath, FollowLinks::no);
    if (!rootStatus)
        return rootStatus.error().isMissing(); // the whole quarantine folder was deleted
    // From the root down, a link or anything but a folder in the way is no proof: another process may
    // have moved the folder aside for a moment, and its item would stay in the store without an entry.
    const auto root = HeldFolder::open(rootPath);
    if (!root)
        return false;
    auto dayFolder = root->openChild(day);
    if (!dayFolder) {
        if (dayFolder.error().error != ENOENT)
            return false;
        // A day folder under another name that still holds the entry's folder was only moved.
        const auto names = listNames(root->fd());
        if (!names)
            return false;
        // Names that do not open as a folder are passed over. One folder that has a child with the
        // entry's name is enough to withdraw the proof.
        for (const auto& name : *names) {
            const auto other = root->openChild(name);
            if (other && other->childStatus(entryName))
                return false;
        }
        return true;
    }
    auto entryFolder = dayFolder->openChild(entryName);
    // The day folder is there, so an entry folder missing from it counts as gone; any other
    // failure does not.
    if (!entryFolder)
        return entryFolder.error().error == ENOENT;
    const auto found = entryFolder->childStatus(item);
    return !found && found.error().error == ENOENT;
}

// Used for purge, restore and rollback. Callers pass the same held map for all moves of an entry,
// so that its folder is opened once. The order matters: disk, rebased path, item, root, entry
// folder, and last the item again through the open folder.
QuarantineStoredStatus QuarantineStore::storedStatus(const QuarantineMove& move, const QuarantineEntry& entry,
                                                     HeldEntryFolders& held) const
{
    // Asked before rebasing, because rebasedMove also returns nullopt for an unmounted disk and
    // the two cases get different statuses.
    if (move.volumeUUID && !fileSystem_.mountPoint(*move.volumeUUID))
        return {QuarantineStoredStatus::DiskNotConnected{}};
    const auto rebased = rebasedMove(move);
    if (!rebased)
        return {QuarantineStoredStatus::RootUnusable{}};
    // Links are not followed, so a stored link whose target is missing still counts as there.
    if (const auto status = statusOf(rebased->stored, FollowLinks::no); !status) {
        auto missing = missingStoredStatus(status.error().error, *rebased);
        if (missing.is<QuarantineStoredStatus::Gone>() && !isProvenGone(rebased->stored))
            return {QuarantineStoredStatus::Outside{}};
        return missing;
    }
    const auto root = quarantineRoot_(rebased->stored);
    if (!root)
        return {QuarantineStoredStatus::RootUnusable{}};
    const auto entryFolder = QuarantineLayout::storedEntryFolder(rebased->stored, entry.id, *root);
    if (!entryFolder)
        return {QuarantineStoredStatus::Outside{}};
    // Indexing inserts an empty pointer for a new folder. If opening fails it is erased again, so
    // the map keeps only open folders; the reference is dead after that erase.
    auto& folder = held[*entryFolder];
    if (!folder) {
        auto opened = QuarantineLayout::holdEntryFolder(*entryFolder, *root);
        if (!opened) {
            held.erase(*entryFolder);
            return {QuarantineStoredStatus::Outside{}};
        }
        folder = std::make_shared<const HeldFolder>(std::move(*opened));
    }
    // Looked up again inside the held folder, because the path may have changed since the first
    // lookup. The identity stored in Present comes from this second look.
    const auto item = folder->childStatus(lastComponent(rebased->stored));
    if (!item)
        return {QuarantineStoredStatus::Outside{}};
    return {QuarantineStoredStatus::Present{*entryFolder / lastComponent(rebased->stored), *rebased, folder,
                                            FileIdentity::of(item->stat)}};
}

// All or nothing: the first item that is not present ends it with an error matching its status, so
// an entry is not restored in part from the start.
std::expected<std::vector<QuarantineStep>, QuarantineError> QuarantineStore::restoreSteps(const QuarantineEntry& entry) const
{
    std::vector<QuarantineStep> steps;
    HeldEntryFolders held;
    for (const auto& move : entry.moves) {
        const auto status = storedStatus(move, entry, held);
        // Errors name the path as recorded, even when the disk is now mounted elsewhere.
        const QString recorded = pathText(move.stored);
        if (const auto* present = status.get<QuarantineStoredStatus::Present>()) {
            // The null target folder is filled in by restoreEntry once the target folders are
            // open.
            steps.push_back(QuarantineStep{present->url, present->move.original, pathText(present->move.original),
                                           present->folder, nullptr, present->identity});
            continue;
        }
        if (status.is<QuarantineStoredStatus::Gone>())
            return std::unexpected(QuarantineError(QuarantineError::Kind::storedMissing, recorded));
        if (status.is<QuarantineStoredStatus::DiskNotConnected>())
            return std::unexpected(QuarantineError(QuarantineError::Kind::diskNotConnected, recorded));
        if (status.is<QuarantineStoredStatus::RootUnusable>())
            return std::unexpected(QuarantineError(QuarantineError::Kind::rootUnavailable, recorded));
        // Outside is the one status left here.
        return std::unexpected(QuarantineError(QuarantineError::Kind::storedOutsideQuarantine, recorded));
    }
    return steps;
}

// The original comes from a file that other processes may write: it must name a plain location
// that the quarantine would itself have accepted, never a quarantine folder or a protected place.
std::expected<void, QuarantineError> QuarantineStore::checkRestoreTarget(const std::filesystem::path& target) const
{
    const auto refused = std::unexpected(QuarantineError(QuarantineError::Kind::restoreTargetRefused, pathText(target)));
    // Relative paths, paths with dot components and "/" itself are refused before the disk is
    // consulted.
    if (!target.is_absolute() || hasDotComponent(target) || trimmedPath(target).native() == "/")
        return refused;
    // The nearest existing folder above the target must not be, or lie in, the quarantine root of its volume.
    auto existing = deletingLastComponent(trimmedPath(target));
    std::optional<std::filesystem::path> resolved;
    // Climbs until a folder resolves. For "/a/b/c/file" with only "/a" existing, it tries
    // "/a/b/c", "/a/b" and then "/a". The test for "/" ends the loop even if nothing resolves.
    while (!(resolved = resolvedPath(existing)) && existing.native() != "/")
        existing = deletingLastComponent(existing);
    if (resolved) {
        // "probe" is just a made-up child name, so that the root is asked for a path inside the
        // folder; nothing is created under it.
        const auto root = quarantineRoot_(*resolved / "probe");
        // A volume without a quarantine root, or whose root cannot be looked up, has nothing for
        // the target to lie in, so this test does not refuse it.
        const auto rootStatus = root ? statusOf(*root, FollowLinks::yes) : std::unexpected(SystemCallError{});
        if (rootStatus
            && FileIdentity::chainContains(FileIdentity::ancestorChain(*resolved), FileIdentity::of(rootStatus->stat)))
            return refused;
    }
    // Nothing may come back onto the home folder, the manifest or a folder above either.
    const auto chain = FileIdentity::itemChain(target);
    if (chain) {
        // Both chains are joined, so that one search covers the home folder, the manifest and the
        // folders above them.
        auto protectedSet = FileIdentity::resolvedChain(home_);
        const auto manifestChain = FileIdentity::resolvedChain(manifestURL_);
        protectedSet.insert(protectedSet.end(), manifestChain.begin(), manifestChain.end());
        if (FileIdentity::chainContains(protectedSet, chain->front()))
            return refused;
    }
    return {};
}

// Expects the manifest to say pending already, steps not to be empty, and entry to be the copy
// from before that change. Each outcome of the transfer leaves a different list: entry dropped,
// entry put back as it was, or entry marked incomplete.
std::expected<void, QuarantineError> QuarantineStore::moveBack(const QuarantineEntry& entry,
                                                               const std::vector<QuarantineStep>& steps,
                                                               const TargetParents& parents)
{
    const auto outcome = transfer_.perform(steps);
    if (outcome.is<QuarantineTransferOutcome::Completed>()) {
        for (const auto& step : steps) {
            if (step.sourceFolder)
                QuarantineLayout::removeEmptyEntryFolder(*step.sourceFolder, deletingLastComponent(step.source));
        }
        std::vector<QuarantineEntry> without;
        for (const auto& existing : allEntries_) {
            if (existing.id != entry.id)
                without.push_back(existing);
        }
        // The files are already back at this point, so the failure gets its own error kind instead
        // of looking like a failed restore.
        if (!commitAndKeep(without))
            return std::unexpected(QuarantineError(QuarantineError::Kind::movedButNotRecorded, steps.front().path));
        return {};
    }
    if (const auto* rolledBack = outcome.get<QuarantineTransferOutcome::RolledBack>()) {
        // Nothing stayed at the targets, so the folders made for them can go. The entry passed in
        // still has its earlier state, which replaces pending.
        parents.removeCreated();
        (void)commitAndKeep(replacingEntry(entry)); // committed again; a failure settles at a later opening
        return std::unexpected(rolledBack->error);
    }
    const auto* partial = outcome.get<QuarantineTransferOutcome::PartiallyMoved>();
    QuarantineEntry incomplete = entry;
    // Some items are back and some are not. Neither restoreEntry nor the purge calls accept an
    // incomplete entry, so it is kept from both.
    incomplete.state = QuarantineEntryState::incomplete;
    // A failed save takes precedence over the transfer's own error.
    if (auto recorded = commitAndKeep(replacingEntry(incomplete)); !recorded)
        return std::unexpected(recorded.error());
    return std::unexpected(partial->error);
}

// Puts back whatever the store still holds of an entry and then drops the entry. It takes no lease
// or lock itself. True means the shorter list was saved; false does not prove that nothing moved,
// since the transfer may have been partial or the final save may have failed.
bool QuarantineStore::rollBackToOriginals(const QuarantineEntry& entry)
{
    std::vector<QuarantineStep> steps;
    HeldEntryFolders held;
    for (const auto& move : entry.moves) {
        const auto status = storedStatus(move, entry, held);
        if (const auto* present = status.get<QuarantineStoredStatus::Present>()) {
            steps.push_back(QuarantineStep{present->url, present->move.original, pathText(present->move.original),
                                           present->folder, nullptr, present->identity});
            continue;
        }
        // Missing from the store counts as back only when something is at its original place.
        if (status.is<QuarantineStoredStatus::Gone>() && statusOf(move.original, FollowLinks::no))
            continue;
        return false;
    }
    std::vector<std::filesystem::path> targets;
    // Every target is checked before any folder is made. An occupied target ends the attempt, so
    // that nothing is overwritten.
    for (const auto& step : steps) {
        if (!checkRestoreTarget(step.target) || statusOf(step.target, FollowLinks::no))
            return false;
        targets.push_back(step.target);
    }
    // With no steps all items are back already, and only the list needs changing.
    if (!steps.empty()) {
        auto parents = TargetParents::open(targets);
        if (!parents)
            return false;
        // folders() is read by the same index as targets, so both lists must keep the order of
        // steps.
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i].targetFolder = parents->folders()[i];
        for (const auto& step : steps) {
            const auto same = fileSystem_.sameVolume(deletingLastComponent(step.source), deletingLastComponent(step.target));
            // An error from the volume test counts as a different volume.
            if (!same || !*same) {
                parents->removeCreated();
                return false;
            }
        }
        const auto outcome = transfer_.perform(steps);
        // Folders are taken away only after a full rollback; after a partial move they may hold
        // items.
        if (outcome.is<QuarantineTransferOutcome::RolledBack>())
            parents->removeCreated();
        if (!outcome.is<QuarantineTransferOutcome::Completed>())
            return false;
        // Each step comes from a Present status, for which storedStatus sets the folder, so the
        // pointer is used without a test.
        for (const auto& step : steps)
            QuarantineLayout::removeEmptyEntryFolder(*step.sourceFolder, deletingLastComponent(step.source));
    }
    std::vector<QuarantineEntry> without;
    for (const auto& existing : allEntries_) {
        if (existing.id != entry.id)
            without.push_back(existing);
    }
    return bool(commitAndKeep(without));
}

// Runs in stages: checks that change nothing, then target folders, then the pending record, then
// the move. A failure after the folders were made and before the move removes those folders again.
// outer is handed to beginOperation as it is.
std::expected<QuarantineRestoreReport, QuarantineStore::OperationError>
QuarantineStore::restoreEntry(const QUuid& entryID, const StoreOperationLease* outer, std::stop_token stop)
{
    auto lease = beginOperation(outer, std::move(stop));
    if (!lease)
        return std::unexpected(lease.error());
    std::lock_guard guard(mutex_);

    reloadEntries();
    const auto found = std::find_if(allEntries_.begin(), allEntries_.end(),
                                    [&](const QuarantineEntry& entry) { return entry.id == entryID; });
    if (found == allEntries_.end())
        return std::unexpected(QuarantineError(QuarantineError::Kind::entryNotFound));
    // A copy, because the commits below may replace allEntries_ and leave found dangling.
    const QuarantineEntry entry = *found;
    if (entry.state != QuarantineEntryState::committed || entry.moves.empty())
        return std::unexpected(QuarantineError(QuarantineError::Kind::entryNotRestorable));

    auto steps = restoreSteps(entry);
    if (!steps)
        return std::unexpected(steps.error());
    for (const auto& step : *steps) {
        if (auto allowed = checkRestoreTarget(step.target); !allowed)
            return std::unexpected(allowed.error());
    }
    // A loop of its own, so a refused target anywhere in the entry is reported ahead of one that
    // merely exists.
    for (const auto& step : *steps) {
        if (statusOf(step.target, FollowLinks::no))
            return std::unexpected(QuarantineError(QuarantineError::Kind::restoreTargetExists, step.path));
    }

    std::vector<std::filesystem::path> targets;
    for (const auto& step : *steps)
        targets.push_back(step.target);
    // The files go back into folders held open from "/" down, none of them reached through a link.
    auto parents = TargetParents::open(targets);
    if (!parents) {
        const auto& failure = parents.error();
        if (failure.reason == MissingParentFailure::Reason::linkInTheWay) {
            // The failure names only the folder where the link sits. The first target strictly
            // below it is looked up, so the error can name an item of the entry; if none matches,
            // the general folder error follows.
            const auto link = urlPathComponents(failure.directory);
            for (const auto& step : *steps) {
                const auto target = urlPathComponents(step.target);
                if (target.size() > link.size() && std::equal(link.begin(), link.end(), target.begin()))
                    return std::unexpected(QuarantineError(QuarantineError::Kind::restoreTargetRefused, step.path));
            }
        }
        return std::unexpected(QuarantineError(QuarantineError::Kind::restoreFolderFailed, pathText(failure.directory)));
    }
    for (std::size_t i = 0; i < steps->size(); ++i)
        (*steps)[i].targetFolder = parents->folders()[i];

    // Comes after the folders are opened, since a target's parent may not have existed before.
    for (const auto& step : *steps) {
        const auto same = fileSystem_.sameVolume(deletingLastComponent(step.source), deletingLastComponent(step.target));
        if (!same || !*same) {
            parents->removeCreated();
            return std::unexpected(QuarantineError(QuarantineError::Kind::differentVolume, step.path));
        }
    }

    // Saved before the first file moves, so an interrupted restore leaves a trace in the manifest.
    // If this save fails nothing has moved, and undoing the new folders is enough.
    QuarantineEntry pending = entry;
    pending.state = QuarantineEntryState::pending;
    if (auto recorded = commitAndKeep(replacingEntry(pending)); !recorded) {
        parents->removeCreated();
        return std::unexpected(recorded.error());
    }
    // Gets entry and not pending, because a rollback writes this copy back.
    if (auto moved = moveBack(entry, *steps, *parents); !moved)
        return std::unexpected(moved.error());
    return QuarantineRestoreReport{entry.id, parents->created()};
}

} // namespace sorvaline
