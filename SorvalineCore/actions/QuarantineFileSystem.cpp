/*
 * Carries out the quarantine's disk operations on the running system and packs them as functions
 * into the struct that live() returns. The volume and mount point lookups read the mount table
 * anew on each call, so a disk connected or removed in between is noticed. Moves and permission
 * changes go through a held folder's descriptor when there is one, and through the path otherwise.
 */
#include "actions/QuarantineFileSystem.h"

#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "files/SameEntry.h"
#include "files/OwnerAccess.h"
#include "model/FileURL.h"
#include "system/MountTable.h"
#include "platform/VolumeProbe.h"
#include "files/FilePaths.h"
#include "system/MountTable.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace sorvaline {

namespace {

// A failed lookup on either side is passed on as an error and not as false, so "could not tell" is
// not mistaken for "on another volume".
std::expected<bool, SystemCallError> liveSameVolume(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto first = VolumeProbe::volumeKey(a);
    if (!first)
        return std::unexpected(first.error());
    const auto second = VolumeProbe::volumeKey(b);
    if (!second)
        return std::unexpected(second.error());
    return first->sameVolume(*second);
}

std::expected<void, SystemCallError> liveMove(const ItemLocation& source, const ItemLocation& target)
{
    // Refused before any system call: an empty path names nothing, and a NUL would end the C
    // string early, so the call would act on a shorter name than the one given.
    if (source.path.empty() || target.path.empty() || containsNul(source.path) || containsNul(target.path))
        return std::unexpected(SystemCallError{"renameat", EINVAL});
    // A held folder is renamed in by name, so nothing on the way to it is looked up again; the call
    // itself refuses an existing target, with no check before it.
    const std::string sourceName = source.folder ? lastComponent(source.path) : source.path.native();
    const std::string targetName = target.folder ? lastComponent(target.path) : target.path.native();
    // AT_FDCWD makes the call read the name as an ordinary path, so one rename serves each mix of
    // held and plain locations.
    const int sourceAt = source.folder ? source.folder->fd() : AT_FDCWD;
    const int targetAt = target.folder ? target.folder->fd() : AT_FDCWD;
    // Compared right before the rename, under the same descriptor and name that the rename uses.
    // This needs both a held folder and an identity; a source with only one of them goes straight
    // to the rename.
    if (source.folder && source.identity) {
        if (const auto same = statusOfSameEntry(sourceAt, sourceName.c_str(), *source.identity); !same)
            return std::unexpected(same.error());
    }
    return renameNoReplace(sourceAt, sourceName.c_str(), targetAt, targetName.c_str());
}

using UUIDLinks = std::optional<std::filesystem::path>;

std::optional<QuarantineVolume> liveVolume(const std::filesystem::path& location, const UUIDLinks& uuidLinks)
{
    const auto trimmed = trimmedPath(location);
    // The folder holding the location is examined, not the location itself, which may be missing
    // or be a link to another volume. "/" has no parent and stands for itself.
    const auto base = trimmed.native() == "/" ? trimmed : deletingLastComponent(trimmed);
    const auto resolved = resolvedPath(base);
    if (!resolved)
        return std::nullopt;
    const auto table = MountTable::read();
    if (!table)
        return std::nullopt;
    const auto mount = VolumeProbe::mountOf(*table, *resolved);
    if (!mount)
        return std::nullopt;
    const auto uuid = VolumeProbe::volumeUUID(*mount, *resolved, uuidLinks);
    if (!uuid)
        return std::nullopt;
    return QuarantineVolume{*uuid, mount->mountPoint};
}

std::optional<std::filesystem::path> liveMountPoint(const QString& uuid, const UUIDLinks& uuidLinks)
{
    const auto table = MountTable::read();
    if (!table)
        return std::nullopt;
    // Two passes, so that a derived name cannot win over a volume's own UUID further down the
    // table. The pointers refer to the table's entries, so the table must outlive both loops.
    std::vector<const MountTable::Entry*> reachable;
    for (const auto& entry : table->entries()) {
        if (!VolumeProbe::isReachable(entry))
            continue;
        // A mount without a UUID gives an empty optional, which equals no text, so it simply does
        // not match.
        if (VolumeProbe::volumeUUID(entry, entry.mountPoint, uuidLinks) == uuid)
            return entry.mountPoint;
        reachable.push_back(&entry);
    }
    // Entries recorded before volumes were named by their own UUIDs carry the derived name.
    for (const auto* entry : reachable) {
        if (VolumeProbe::derivedVolumeUUID(*entry, entry->mountPoint) == uuid)
            return entry->mountPoint;
    }
    return std::nullopt;
}

void liveGrantWrite(const ItemLocation& item, const std::filesystem::path& root)
{
    const std::string name = lastComponent(item.path);
    if (item.folder) {
        // A held folder was proven to lie in the quarantine: the walk starts in it, and its path, which
        // may name another folder by now, is not looked at.
        const auto status = item.folder->childStatus(name);
        if (!status || !status->isDirectory())
            return;
        grantOwnerAccessAt(item.folder->fd(), name, status->stat.st_dev);
        return;
    }
    if (!isStrictlyInside(item.path, root))
        return;
    // Links are not followed: a link to a folder is no directory here, and the tree it points to
    // keeps its permissions.
    const auto status = statusOf(item.path, FollowLinks::no);
    if (!status || !status->isDirectory())
        return;
    grantOwnerAccess(item.path, status->stat.st_dev);
}

} // namespace

QuarantineFileSystem QuarantineFileSystem::live()
{
    // Only the layout's system paths are used, which do not depend on the home folder.
    return live(PlatformLayout::current({}));
}

QuarantineFileSystem QuarantineFileSystem::live(const PlatformLayout& layout)
{
    // The lambdas capture their own copy of this value, so the returned struct may outlive the
    // layout.
    const UUIDLinks uuidLinks = layout.volumeUUIDLinks;
    QuarantineFileSystem fs;
    fs.sameVolume = liveSameVolume;
    fs.isVolumeRoot = [](const std::filesystem::path& path) { return VolumeProbe::isVolumeRoot(trimmedPath(path)); };
    fs.move = liveMove;
    fs.volume = [uuidLinks](const std::filesystem::path& location) { return liveVolume(location, uuidLinks); };
    fs.mountPoint = [uuidLinks](const QString& uuid) { return liveMountPoint(uuid, uuidLinks); };
    fs.grantWrite = liveGrantWrite;
    return fs;
}

// An error value of zero or below also becomes EIO, so the result is a positive number in every
// case.
std::int32_t posixCode(const std::error_code& error)
{
    if ((error.category() == std::generic_category() || error.category() == std::system_category())
        && error.value() > 0)
        return error.value();
    return EIO;
}

// With root /q, the item /q/day/id/f passes, since its parent lies below /q; /q/day does not,
// since its parent is /q itself. Whole components are compared, so /q2/day/f is not taken to be
// inside /q. A root or parent that cannot be resolved counts as outside.
bool isStrictlyInside(const std::filesystem::path& item, const std::filesystem::path& root)
{
    const auto resolvedRoot = resolvedPath(root);
    const auto resolvedParent = resolvedPath(deletingLastComponent(item));
    if (!resolvedRoot || !resolvedParent)
        return false;
    const auto rootParts = urlPathComponents(*resolvedRoot);
    const auto parentParts = urlPathComponents(*resolvedParent);
    if (parentParts.size() <= rootParts.size() || !componentsStartWith(parentParts, rootParts))
        return false;
    const auto name = lastComponent(item);
    return !name.empty() && name != "." && name != ".." && name != "/";
}

} // namespace sorvaline
