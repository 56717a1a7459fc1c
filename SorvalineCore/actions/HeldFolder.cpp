/*
 * Keeps a directory open by descriptor, so that later steps reach that same directory even if its
 * path is renamed or replaced. Each way of opening ends in adopt, which takes over the descriptor,
 * confirms that it is a directory and records the device and inode isSameFolder compares. A
 * moved-from object holds -1 and closes nothing.
 */
#include "actions/HeldFolder.h"

#include "actions/FilePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <utility>

namespace sorvaline {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::error_code lastError()
{
    // An error_code with value 0 reads as success, so a missing errno is reported as EIO.
    return std::error_code(errno > 0 ? errno : EIO, std::generic_category());
}

// One component at a time, none of them followed.
int openComponentsWithoutLinks(const std::vector<std::string>& parts)
{
    // parts[0] is "/", opened here, so the loop starts at 1: "/a/b" opens "/", then "a" inside it,
    // then "b" inside that.
    int fd = ::open("/", folderFlags);
    for (std::size_t i = 1; fd >= 0 && i < parts.size(); ++i) {
        const int next = ::openat(fd, parts[i].c_str(), folderFlags | O_NOFOLLOW);
        // close may overwrite errno, which adopt still needs to report why openat failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fd = next;
    }
    return fd;
}

} // namespace

HeldFolder::HeldFolder(int fd) : fd_(fd) {}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), device_(other.device_), inode_(other.inode_)
{
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

HeldFolder::~HeldFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::expected<HeldFolder, std::error_code> HeldFolder::adopt(int fd)
{
    if (fd < 0)
        return std::unexpected(lastError());
    // The descriptor has an owner from here on, so the early returns below close it.
    HeldFolder folder(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::unexpected(lastError());
    if (!S_ISDIR(st.st_mode))
        return std::unexpected(std::error_code(ENOTDIR, std::generic_category()));
    folder.device_ = st.st_dev;
    folder.inode_ = st.st_ino;
    return folder;
}

std::expected<HeldFolder, std::error_code> HeldFolder::openWithoutLinks(const std::filesystem::path& folder)
{
    const auto parts = urlPathComponents(folder);
    if (parts.empty() || parts.front() != "/" || hasDotComponent(folder))
        return std::unexpected(std::error_code(EINVAL, std::generic_category()));
#if defined(__linux__) && defined(SYS_openat2)
    open_how how{};
    how.flags = folderFlags;
    // Refuses a link at any component, the last included, which is why O_NOFOLLOW is not among the
    // flags.
    how.resolve = RESOLVE_NO_SYMLINKS;
    const auto trimmed = trimmedPath(folder);
    const int fd = int(::syscall(SYS_openat2, AT_FDCWD, trimmed.c_str(), &how, sizeof how));
    // Older kernels and some sandboxes lack the call: the walk below gives the same answer.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
        return adopt(fd);
#endif
    return adopt(openComponentsWithoutLinks(parts));
}

std::expected<HeldFolder, std::error_code> HeldFolder::open(const std::filesystem::path& folder)
{
    // Links are followed here, at the last component too, unlike in openWithoutLinks.
    return adopt(::open(folder.c_str(), folderFlags));
}

std::expected<HeldFolder, std::error_code> HeldFolder::openChild(const std::string& name) const
{
    // Only a single name is accepted: O_NOFOLLOW guards just the last component, so "a/b" could
    // pass through a link at "a".
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::unexpected(std::error_code(EINVAL, std::generic_category()));
    return adopt(::openat(fd_, name.c_str(), folderFlags | O_NOFOLLOW));
}

std::expected<HeldFolder, std::error_code> HeldFolder::openParent() const
{
    // The kernel resolves ".." from the held directory, so this is its parent now, whatever path
    // it was opened by; for "/" it is "/" again.
    return adopt(::openat(fd_, "..", folderFlags));
}

bool HeldFolder::isSameFolder(const struct stat& status) const
{
    // Inode numbers are unique only within one device, so both must match.
    return status.st_dev == device_ && status.st_ino == inode_;
}

} // namespace sorvaline
