#include "actions/QuarantineFileSystem.h"

#include "actions/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "system/MountTable.h"
#include "platform/VolumeProbe.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace sorvaline {

namespace {

std::expected<bool, std::error_code> liveSameVolume(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto first = VolumeProbe::volumeKey(a);
    if (!first)
        return std::unexpected(first.error());
    const auto second = VolumeProbe::volumeKey(b);
    if (!second)
        return std::unexpected(second.error());
    return first->sameVolume(*second);
}

std::expected<void, std::error_code> liveMove(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (source.empty() || target.empty())
        return std::unexpected(std::error_code(EINVAL, std::generic_category()));
    // Never a check before the move: the call itself refuses an existing target.
    if (const auto moved = renameNoReplace(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str()); !moved)
        return std::unexpected(moved.error().code());
    return {};
}

std::optional<QuarantineVolume> liveVolume(const std::filesystem::path& location)
{
    const auto trimmed = trimmedPath(location);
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
    const auto uuid = VolumeProbe::volumeUUID(*mount, *resolved);
    if (!uuid)
        return std::nullopt;
    return QuarantineVolume{*uuid, mount->mountPoint};
}

std::optional<std::filesystem::path> liveMountPoint(const QString& uuid)
{
    const auto table = MountTable::read();
    if (!table)
        return std::nullopt;
    for (const auto& entry : table->entries()) {
        if (!VolumeProbe::isReachable(entry))
            continue;
        if (VolumeProbe::volumeUUID(entry, entry.mountPoint) == uuid)
            return entry.mountPoint;
    }
    return std::nullopt;
}

void liveGrantWrite(const std::filesystem::path& item, const std::filesystem::path& root)
{
    if (!isStrictlyInside(item, root))
        return;
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    grantOwnerAccess(item, st.st_dev);
}

std::vector<std::string> listNames(int fd)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Gives the owner access to one folder found in `parentFd` and opens it, or answers -1 when the walk
// must not go there (not a folder, a link, another device or mount, or a failure).
int grantAndOpen(int parentFd, const std::string& name, const VolumeProbe::EntryStatus& parent, dev_t device,
                 VolumeProbe::EntryStatus& opened)
{
    const auto found = VolumeProbe::status(parentFd, name, false);
    if (!found || !S_ISDIR(found->mode) || found->device != device || VolumeProbe::isMountRoot(*found, parent))
        return -1;
    if ((found->mode & S_IRWXU) != S_IRWXU) {
        const mode_t mode = (found->mode & 07777) | S_IRWXU;
        if (::fchmodat(parentFd, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
    }
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto self = VolumeProbe::status(fd, "", false);
    // The folder must still be the one that was examined.
    if (!self || self->device != found->device || self->inode != found->inode) {
        ::close(fd);
        return -1;
    }
    opened = *self;
    return fd;
}

} // namespace

QuarantineFileSystem QuarantineFileSystem::live()
{
    QuarantineFileSystem fs;
    fs.sameVolume = liveSameVolume;
    fs.isVolumeRoot = [](const std::filesystem::path& path) { return VolumeProbe::isVolumeRoot(trimmedPath(path)); };
    fs.move = liveMove;
    fs.volume = liveVolume;
    fs.mountPoint = liveMountPoint;
    fs.grantWrite = liveGrantWrite;
    return fs;
}

std::int32_t posixCode(const std::error_code& error)
{
    if ((error.category() == std::generic_category() || error.category() == std::system_category())
        && error.value() > 0)
        return error.value();
    return EIO;
}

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

void grantOwnerAccess(const std::filesystem::path& folder, dev_t device)
{
    const auto trimmed = trimmedPath(folder);
    if (trimmed.native() == "/")
        return;
    const int parentFd = ::open(deletingLastComponent(trimmed).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const auto parentStatus = VolumeProbe::status(parentFd, "", false);
    if (!parentStatus) {
        ::close(parentFd);
        return;
    }

    struct Frame {
        int fd;
        VolumeProbe::EntryStatus status;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    VolumeProbe::EntryStatus topStatus;
    const int top = grantAndOpen(parentFd, lastComponent(trimmed), *parentStatus, device, topStatus);
    ::close(parentFd);
    if (top < 0)
        return;
    stack.push_back(Frame{top, topStatus, listNames(top)});

    // Depth-first and in listing order, as a recursive walk would go, with the path held on a stack.
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.names.size()) {
            ::close(frame.fd);
            stack.pop_back();
            continue;
        }
        const std::string name = frame.names[frame.next++];
        VolumeProbe::EntryStatus childStatus;
        const int child = grantAndOpen(frame.fd, name, frame.status, device, childStatus);
        if (child < 0)
            continue;
        auto names = listNames(child);
        stack.push_back(Frame{child, childStatus, std::move(names)});
    }
}

} // namespace sorvaline
