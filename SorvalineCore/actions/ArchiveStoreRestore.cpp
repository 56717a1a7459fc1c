// Restoring an archive entry: every zip extracted and every target checked before the first move, the
// moves renames that never replace anything, undone in reverse order when one fails.
#include "actions/ArchiveStore.h"

#include "actions/MissingParents.h"
#include "model/FileURL.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"

namespace sorvaline {

namespace {

// Pairs the move from staging to target with a copy of the member that also carries the staged
// file's identity, which goes into the manifest before the moves.
struct StagedMember {
    QuarantineStep step;
    ArchiveMember member;
};

// Keeps the path the transfer reported for the kinds it knows; any other kind becomes a failed
// move naming the entry's first original.
ArchiveError fromTransfer(const QuarantineError& error, const QString& firstPath)
{
    using Kind = ArchiveError::Kind;
    switch (error.kind) {
    case QuarantineError::Kind::differentVolume:
        return ArchiveError(Kind::differentVolume, error.path);
    case QuarantineError::Kind::moveFailed:
        return ArchiveError(Kind::moveFailed, error.path);
    case QuarantineError::Kind::rollbackFailed:
        return ArchiveError(Kind::rollbackFailed, error.path);
    default:
        return ArchiveError(Kind::moveFailed, firstPath);
    }
}

} // namespace

// Best effort: a failed removal is ignored, so the caller's own error is the one reported.
void ArchiveStore::discardStaging(const std::filesystem::path& staging) const
{
    if (statusOf(staging, FollowLinks::no))
        (void)fileSystem_.remove(staging);
}

std::expected<ArchiveRestoreReport, ArchiveStore::OperationError> ArchiveStore::restoreEntry(const QUuid& entryID)
{
    auto busy = markBusy();
    if (!busy)
        return std::unexpected(busy.error());
    auto lease = beginOperation();
    if (!lease)
        return std::unexpected(lease.error());
    // The lease is given up before the result is looked at, so success and failure both release
    // it; the busy mark goes when the function returns.
    auto restored = restoreUnderLease(entryID);
    (*lease)->release();
    if (!restored)
        return std::unexpected(restored.error());
    return std::move(*restored);
}

std::expected<ArchiveRestoreReport, ArchiveError> ArchiveStore::restoreUnderLease(const QUuid& entryID)
{
    using Kind = ArchiveError::Kind;
    std::optional<ArchiveEntry> found;
    for (const auto& candidate : snapshotEntries()) {
        if (candidate.id == entryID) {
            found = candidate;
            break;
        }
    }
    if (!found)
        return std::unexpected(ArchiveError(Kind::entryNotFound));
    const ArchiveEntry entry = *found;
    // Entries that are pending, deleting, restoring or incomplete are refused, as their files may
    // be only partly in the archive.
    if (entry.state != ArchiveEntryState::committed || entry.members.empty())
        return std::unexpected(ArchiveError(Kind::entryNotRestorable));
    for (const auto& member : entry.members) {
        // This path is read from the manifest and appended to the staging folder; a ".." piece
        // would make the move take a file from outside it.
        if (!isSafeContentPath(member.contentPath))
            return std::unexpected(ArchiveError(Kind::entryNotRestorable));
    }
    const QString firstPath = pathText(entry.members.front().original);

    // The archive files.
    const auto folder = checks_.verifiedArchiveFolder(entry);
    if (!folder)
        return std::unexpected(ArchiveError(Kind::archiveMissing, firstPath));
    for (const auto& member : entry.members) {
        if (!ArchiveFolderChecks::zipURL(member, *folder))
            return std::unexpected(ArchiveError(Kind::archiveMissing, pathText(member.original)));
    }
    if (const auto damaged = checks_.firstDamagedMember(entry))
        return std::unexpected(ArchiveError(Kind::archiveChanged, pathText(damaged->original)));

    // The targets. Nothing has been written so far.
    if (const auto rootStatus = statusOf(root_, FollowLinks::yes)) {
        // The root is followed through links and compared by identity, so a target inside the
        // archive folder is refused however its path is spelled.
        const auto rootIdentity = FileIdentity::of(rootStatus->stat);
        for (const auto& member : entry.members) {
            if (FileIdentity::chainContains(FileIdentity::resolvedChain(member.original), rootIdentity))
                return std::unexpected(ArchiveError(Kind::restoreTargetProtected, pathText(member.original)));
        }
    }
    for (const auto& member : entry.members) {
        // Even a dangling link occupies the target and refuses the restore.
        if (statusOf(member.original, FollowLinks::no))
            return std::unexpected(ArchiveError(Kind::restoreTargetExists, pathText(member.original)));
    }

    // Staging: every zip extracted before anything moves.
    const auto staging = *folder / "restore";
    // Clears what an earlier run left, so old files cannot be mistaken for freshly extracted ones.
    if (statusOf(staging, FollowLinks::no) && !fileSystem_.remove(staging))
        return std::unexpected(ArchiveError(Kind::extractFailed, firstPath));
    std::vector<StagedMember> staged;
    for (std::size_t i = 0; i < entry.members.size(); ++i) {
        const auto& member = entry.members[i];
        // Each member gets its own numbered folder: two items named "cache" are staged as
        // "restore/0/cache" and "restore/1/cache" and cannot collide.
        const auto into = staging / std::to_string(i);
        const auto content = into / member.contentPath.toStdString();
        std::optional<FileStatus> extracted;
        // `extracted` stays empty if the folder, the extraction or the expected content is
        // missing, so a zip that unpacks without that path also fails.
        if (createFolders(into, 0700) && tool_.extract(*folder / member.zipName.toStdString(), into))
            if (auto status = statusOf(content, FollowLinks::no))
                extracted = *status;
        if (!extracted) {
            discardStaging(staging);
            return std::unexpected(ArchiveError(Kind::extractFailed, pathText(member.original)));
        }
        StagedMember ready{QuarantineStep{content, member.original, pathText(member.original)}, member};
        // A rename within a file system keeps the identity, so this value still recognises the
        // file once it lies at its target.
        ready.member.stagedIdentity = FileIdentity::of(extracted->stat);
        staged.push_back(std::move(ready));
    }

    // The targets' parent folders, and one volume per move.
    std::vector<std::filesystem::path> targets;
    for (const auto& member : entry.members)
        targets.push_back(member.original);
    // The members go back into folders held open from "/" down, none of them reached through a link, so
    // a folder swapped for a link after this point cannot take them elsewhere.
    auto parents = TargetParents::open(targets);
    if (!parents) {
        discardStaging(staging);
        return std::unexpected(ArchiveError(Kind::restoreFolderFailed, pathText(parents.error().directory)));
    }
    const auto& created = parents->created();
    // For failures from here until the moves begin, and after a full rollback: the created parent
    // folders must go as well as the staging.
    const auto discardAll = [&] {
        discardStaging(staging);
        parents->removeCreated();
    };
    // `folders()` is matched by index with `targets`, which has the same order as `staged`.
    for (std::size_t i = 0; i < staged.size(); ++i)
        staged[i].step.targetFolder = parents->folders()[i];
    for (const auto& ready : staged) {
        const auto same = fileSystem_.base.sameVolume(deletingLastComponent(ready.step.target),
                                                      deletingLastComponent(ready.step.source));
        if (!same || !*same) {
            discardAll();
            return std::unexpected(ArchiveError(Kind::differentVolume, ready.step.path));
        }
    }

    // Recorded before the first move, with the staged identities and the folders created, so an
    // interrupted restore leaves a description of what it was moving.
    auto restoring = entry;
    restoring.state = ArchiveEntryState::restoring;
    restoring.members.clear();
    for (const auto& ready : staged)
        restoring.members.push_back(ready.member);
    restoring.createdDirectories = created;
    if (auto committed = commitManifest(replacingEntry(restoring)); !committed) {
        discardAll();
        return std::unexpected(committed.error());
    }

    std::vector<QuarantineStep> steps;
    for (const auto& ready : staged)
        steps.push_back(ready.step);
    const auto outcome = transfer_.perform(steps);
    if (outcome.is<QuarantineTransferOutcome::Completed>()) {
        // The record goes before the folder, so the manifest never lists a committed entry whose
        // zips this restore has deleted. A folder that cannot be removed is only reported as
        // `leftover`.
        if (!commitManifest(withoutEntry(entry.id)))
            return std::unexpected(ArchiveError(Kind::restoredButNotRecorded, firstPath));
        const auto leftover = removeArchiveFolder(entry);
        return ArchiveRestoreReport{entry.id, created, leftover};
    }
    if (const auto* rolledBack = outcome.get<QuarantineTransferOutcome::RolledBack>()) {
        // Every move was undone, so the staged copies can go. The entry is rebuilt from `entry`,
        // not `restoring`, which drops the staged identities and created folders.
        discardAll();
        (void)commitManifest(replacingEntry(checks_.finishedEntry(entry, entry.remainingOriginals)));
        return std::unexpected(fromTransfer(rolledBack->error, firstPath));
    }
    // Some files are at their targets and others are not, so neither the staging nor the created
    // folders are discarded: they may hold restored files.
    const auto& split = outcome.get<QuarantineTransferOutcome::PartiallyMoved>()->error;
    auto incomplete = restoring;
    incomplete.state = ArchiveEntryState::incomplete;
    // If this commit fails, its error is returned in place of the transfer's.
    if (auto committed = commitManifest(replacingEntry(incomplete)); !committed)
        return std::unexpected(committed.error());
    return std::unexpected(fromTransfer(split, firstPath));
}

} // namespace sorvaline
