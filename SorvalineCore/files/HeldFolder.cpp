#include "files/HeldFolder.h"

#include "files/FileStatus.h"
#include "files/FolderWithoutLinks.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace sorvaline {

HeldFolder::HeldFolder(FileDescriptor fd) : fd_(std::move(fd)) {}

std::expected<HeldFolder, std::error_code> HeldFolder::adopt(std::expected<FileDescriptor, SystemCallError> opened)
{
    if (!opened)
        return std::unexpected(opened.error().code());
    HeldFolder folder(std::move(*opened));
    const auto self = statusAt(folder.fd(), "");
    if (!self)
        return std::unexpected(self.error().code());
    if (!self->isDirectory())
        return std::unexpected(std::error_code(ENOTDIR, std::generic_category()));
    folder.device_ = self->stat.st_dev;
    folder.inode_ = self->stat.st_ino;
    return folder;
}

std::expected<HeldFolder, std::error_code> HeldFolder::openWithoutLinks(const std::filesystem::path& folder)
{
    return adopt(openFolderWithoutLinks(folder));
}

std::expected<HeldFolder, std::error_code> HeldFolder::open(const std::filesystem::path& folder)
{
    return adopt(openFolderAt(AT_FDCWD, folder.c_str(), FollowLinks::yes));
}

std::expected<HeldFolder, std::error_code> HeldFolder::openChild(const std::string& name) const
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::unexpected(std::error_code(EINVAL, std::generic_category()));
    return adopt(openFolderAt(fd(), name.c_str(), FollowLinks::no));
}

std::expected<HeldFolder, std::error_code> HeldFolder::openParent() const
{
    return adopt(openFolderAt(fd(), "..", FollowLinks::yes));
}

bool HeldFolder::isSameFolder(const struct stat& status) const
{
    return status.st_dev == device_ && status.st_ino == inode_;
}

} // namespace sorvaline
