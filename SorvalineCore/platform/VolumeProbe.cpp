/*
 * Tells which mount a path lies on, whether an entry is a mount's root, and what lasting name a
 * mounted file system has. The mount questions go through status, and the kernel's mount id or
 * root flag decides where present, with device and inode numbers as the fallback. For the name,
 * volumeUUID tries the by-uuid links first and derivedVolumeUUID second; both end in nameAsUUID,
 * so equal inputs give equal text on every run.
 */
#include "platform/VolumeProbe.h"

#include "files/DirectoryStream.h"
#include "files/FileStatus.h"

#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#else
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace sorvaline::VolumeProbe {

std::expected<EntryStatus, SystemCallError> status(int dirFd, const std::string& name, bool followLinks)
{
    const auto found = statusAt(dirFd, name.c_str(), followLinks ? FollowLinks::yes : FollowLinks::no);
    if (!found)
        return std::unexpected(found.error());
    return EntryStatus{found->stat.st_mode, found->stat.st_dev, found->stat.st_ino, found->mountID, found->isMountRoot};
}

bool isMountRoot(const EntryStatus& child, const EntryStatus& parent)
{
    if (child.isMountRoot)
        return *child.isMountRoot;
    if (child.mountID && parent.mountID)
        return *child.mountID != *parent.mountID;
    // With neither flag nor ids, a change of device number marks a mount. The second test catches
    // "/", whose ".." is itself, so child and parent show the same inode on the same device.
    return child.device != parent.device || (child.inode == parent.inode && child.device == parent.device);
}

bool VolumeKey::sameVolume(const VolumeKey& other) const
{
    // An id on one side only proves nothing, so both are needed before ids are compared; otherwise
    // the device decides.
    if (mountID && other.mountID)
        return *mountID == *other.mountID;
    return device == other.device;
}

std::expected<VolumeKey, SystemCallError> volumeKey(const std::filesystem::path& path)
{
    const auto found = status(AT_FDCWD, path.native(), true);
    if (!found)
        return std::unexpected(found.error());
    return VolumeKey{found->mountID, found->device};
}

bool isVolumeRoot(const std::filesystem::path& path)
{
    const auto self = status(AT_FDCWD, path.native(), false);
    if (!self)
        return true;
    if (self->isMountRoot)
        return *self->isMountRoot;
    const auto parent = status(AT_FDCWD, (path / "..").native(), true);
    if (!parent)
        return true;
    return isMountRoot(*self, *parent);
}

std::optional<MountTable::Entry> mountOf(const MountTable& table, const std::filesystem::path& resolved)
{
    // A failed status, a missing id and an id the table does not list all fall through to the
    // search by path below.
    if (const auto found = status(AT_FDCWD, resolved.native(), true); found && found->mountID) {
        for (const auto& entry : table.entries()) {
            if (std::uint64_t(entry.mountID) == *found->mountID)
                return entry;
        }
    }
    if (const auto* entry = table.holding(resolved))
        return *entry;
    return std::nullopt;
}

bool isReachable(const MountTable::Entry& entry)
{
    const auto found = status(AT_FDCWD, entry.mountPoint.native(), true);
    if (!found)
        return false;
    // If mount 57 was later placed over the mount point of entry 41, the path now reports 57, and
    // entry 41 is unreachable.
    if (found->mountID)
        return *found->mountID == std::uint64_t(entry.mountID);
    return major(found->device) == entry.major && minor(found->device) == entry.minor;
}

namespace {

QString nameAsUUID(QByteArray name, const MountTable::Entry& entry)
{
    // The zero byte keeps the two parts apart, since a path cannot contain one.
    name.append('\0');
    // A bind mount of a sub-folder is a volume of its own: its paths differ from the whole disk's.
    name.append(QByteArray::fromStdString(entry.root.native()));
    // A version 5 UUID is a hash of this namespace and the name. Changing either the constant or
    // the byte layout of the name changes every UUID, and those recorded earlier would no longer
    // match.
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1f2a4e-3c51-4d7a-9a0e-5b2f8c1d7e93"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

std::optional<std::string> fileSystemUUID(const MountTable::Entry& entry, const std::filesystem::path& uuidLinks)
{
    // A folder that cannot be listed counts as empty. Sorting makes the choice the same each time
    // when several links lead to one device.
    std::vector<std::string> names = listNames(uuidLinks, FollowLinks::yes).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    const dev_t device = makedev(entry.major, entry.minor);
    for (const auto& name : names) {
        struct stat st {};
        // stat follows the link to the device node, where st_rdev is the device the node stands
        // for; st_dev would be the file system holding the node.
        if (::stat((uuidLinks / name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device)
            return name;
    }
    return std::nullopt;
}

std::optional<QString> volumeUUID(const MountTable::Entry& entry, const std::filesystem::path& onVolume,
                                  const std::optional<std::filesystem::path>& uuidLinks)
{
    if (uuidLinks) {
        // The explicit length of 5 keeps the zero byte after "uuid", which a plain C string would
        // lose.
        if (const auto own = fileSystemUUID(entry, *uuidLinks))
            return nameAsUUID(QByteArray("uuid\0", 5).append(QByteArray::fromStdString(*own)), entry);
    }
    return derivedVolumeUUID(entry, onVolume);
}

std::optional<QString> derivedVolumeUUID(const MountTable::Entry& entry, const std::filesystem::path& onVolume)
{
    struct statfs info {};
    if (::statfs(onVolume.c_str(), &info) != 0)
        return std::nullopt;
    int fsid[2] = {0, 0};
    static_assert(sizeof(info.f_fsid) == sizeof(fsid));
    std::memcpy(fsid, &info.f_fsid, sizeof fsid);
    QByteArray name = QByteArray::fromStdString(entry.fileSystemType);
    name.append('\0');
    // The casts print the halves as unsigned hex: 26 and -1 become "1a:ffffffff".
    if (fsid[0] != 0 || fsid[1] != 0)
        name.append(QByteArray::number(unsigned(fsid[0]), 16)).append(':').append(QByteArray::number(unsigned(fsid[1]), 16));
    else // a file system without an id of its own: the device number is the best name it has
        name.append("dev:").append(QByteArray::number(entry.major)).append(':').append(QByteArray::number(entry.minor));
    return nameAsUUID(name, entry);
}

} // namespace sorvaline::VolumeProbe
