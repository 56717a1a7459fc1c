/*
 * Works on the entries of a folder through its open descriptor rather than its path. The ways of
 * getting a HeldFolder all end in adopt, which passes on a failed open or takes over the
 * descriptor and records the folder's device and inode. Operations that take an entry name first
 * refuse one that is not a single component, then make a call relative to the descriptor. Failures
 * come back as a SystemCallError holding the call's name and an errno, some of them set here
 * without any call having failed.
 */
#include "files/HeldFolder.h"

#include "files/FileStatus.h"
#include "files/FolderWithoutLinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sorvaline {

HeldFolder::HeldFolder(FileDescriptor fd) : fd_(std::move(fd)) {}

std::expected<HeldFolder, SystemCallError> HeldFolder::adopt(std::expected<FileDescriptor, SystemCallError> opened)
{
    if (!opened)
        return std::unexpected(opened.error());
    HeldFolder folder(std::move(*opened));
    // The empty name asks about the descriptor itself, so the identity stored below is that of the
    // folder held open, not of whatever its path leads to by now.
    const auto self = statusAt(folder.fd(), "");
    if (!self)
        return std::unexpected(self.error());
    if (!self->isDirectory())
        return std::unexpected(SystemCallError{"openat", ENOTDIR});
    folder.device_ = self->stat.st_dev;
    folder.inode_ = self->stat.st_ino;
    return folder;
}

std::expected<HeldFolder, SystemCallError> HeldFolder::openWithoutLinks(const std::filesystem::path& folder)
{
    return adopt(openFolderWithoutLinks(folder));
}

std::expected<HeldFolder, SystemCallError> HeldFolder::open(const std::filesystem::path& folder)
{
    return adopt(openFolderAt(AT_FDCWD, folder.c_str(), FollowLinks::yes));
}

namespace {

bool isPlainName(const std::string& name)
{
    // "a/b" would be resolved through "a" and so act outside this folder. A NUL is refused because
    // the system calls get c_str(): "a", NUL, "b" would silently act on "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

std::expected<HeldFolder, SystemCallError> HeldFolder::openChild(const std::string& name) const
{
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"openat", EINVAL});
    return adopt(openFolderAt(fd(), name.c_str(), FollowLinks::no));
}

std::expected<HeldFolder, SystemCallError> HeldFolder::makeChild(const std::string& name, mode_t mode,
                                                                 bool* created) const
{
    if (created)
        *created = false;
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"mkdirat", EINVAL});
    // EEXIST is let through because openChild decides what the existing entry is worth: a link or
    // a file under the name still ends in an error.
    const auto made = makeFolderAt(fd(), name.c_str(), mode);
    if (!made && made.error().error != EEXIST)
        return std::unexpected(made.error());
    auto child = openChild(name);
    // Set only once the child is open too; a folder that was made but could not be opened is
    // reported as an error with `created` false.
    if (created)
        *created = made.has_value() && child.has_value();
    return child;
}

std::expected<FileStatus, SystemCallError> HeldFolder::childStatus(const std::string& name, FollowLinks follow) const
{
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"fstatat", EINVAL});
    return statusAt(fd(), name.c_str(), follow);
}

std::expected<FileDescriptor, SystemCallError> HeldFolder::openChildFile(const std::string& name, int flags,
                                                                         mode_t mode) const
{
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"openat", EINVAL});
    return openFileAt(fd(), name.c_str(), flags, mode);
}

std::expected<void, SystemCallError> HeldFolder::removeEmptyChild(const std::string& name) const
{
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"unlinkat", EINVAL});
    // AT_REMOVEDIR makes this an rmdir, so the kernel itself refuses a folder with entries, and
    // anything that is not a folder.
    if (::unlinkat(fd(), name.c_str(), AT_REMOVEDIR) != 0)
        return std::unexpected(SystemCallError::fromErrno("unlinkat"));
    return {};
}

std::expected<void, SystemCallError> HeldFolder::removeChildFile(const std::string& name, const struct stat& expected) const
{
    const auto now = childStatus(name);
    if (!now)
        return std::unexpected(now.error());
    // An inode number is unique only within its device, so both must match.
    if (now->stat.st_dev != expected.st_dev || now->stat.st_ino != expected.st_ino)
        return std::unexpected(SystemCallError{"unlinkat", ESTALE});
    if (now->isDirectory())
        return std::unexpected(SystemCallError{"unlinkat", EISDIR});
    // The name is checked in this very folder, so only a swap in the instant between the two calls,
    // by someone allowed to write here, could put another entry under it.
    if (::unlinkat(fd(), name.c_str(), 0) != 0)
        return std::unexpected(SystemCallError::fromErrno("unlinkat"));
    return {};
}

std::expected<void, SystemCallError> HeldFolder::moveChild(const std::string& name, const HeldFolder& into,
                                                           const std::string& target) const
{
    if (!isPlainName(name) || !isPlainName(target))
        return std::unexpected(SystemCallError{"renameat", EINVAL});
    // Each name is resolved against its own descriptor, so the move reaches the intended folders
    // even if either was renamed since it was opened.
    return renameNoReplace(fd(), name.c_str(), into.fd(), target.c_str());
}

std::expected<HeldFolder, SystemCallError> HeldFolder::openParent() const
{
    // ".." is passed directly, since isPlainName would refuse it. It is resolved from the open
    // folder: after a move this is the parent it has now, and for the root it is the root again.
    return adopt(openFolderAt(fd(), "..", FollowLinks::yes));
}

bool HeldFolder::isSameFolder(const struct stat& status) const
{
    return status.st_dev == device_ && status.st_ino == inode_;
}

} // namespace sorvaline
