/*
 * Wraps the system calls that work relative to a folder descriptor and returns their errors as
 * values. statusAt is the base of the status half: statusOf calls it for a path, and
 * onOtherMountThan and sameMount compare two of its results. With SORVALINE_LINUX_FILES the status
 * comes from statx and carries mount facts; otherwise those stay absent and the comparisons rest
 * on the device number. The opening calls hand back an owned descriptor.
 */
#include "files/FileStatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)
#define SORVALINE_LINUX_FILES 1
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#endif

namespace sorvaline {

bool FileStatus::onOtherMountThan(const FileStatus& parent) const
{
    if (stat.st_dev != parent.stat.st_dev)
        return true;
    // The kernel's own answer about the mount root comes before the ids and settles the question
    // either way. Ids are compared only without it, and an id unknown on either side counts as the
    // same mount.
    if (isMountRoot)
        return *isMountRoot;
    return mountID && parent.mountID && *mountID != *parent.mountID;
}

bool FileStatus::sameMount(const FileStatus& other) const
{
    if (stat.st_dev != other.stat.st_dev)
        return false;
    return !mountID || !other.mountID || *mountID == *other.mountID;
}

std::expected<FileStatus, SystemCallError> statusAt(int folder, const char* name, FollowLinks follow)
{
    FileStatus out;
#ifdef SORVALINE_LINUX_FILES
    struct statx stx {};
    int flags = AT_STATX_SYNC_AS_STAT | AT_NO_AUTOMOUNT;
    if (follow == FollowLinks::no)
        flags |= AT_SYMLINK_NOFOLLOW;
    // Without this flag the kernel answers an empty name with ENOENT instead of describing the
    // descriptor.
    if (name[0] == '\0')
        flags |= AT_EMPTY_PATH;
    if (::statx(folder, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &stx) != 0)
        return std::unexpected(SystemCallError::fromErrno("statx"));
    struct stat& st = out.stat;
    // statx reports device numbers in two halves; joining them gives the same st_dev that stat
    // reports, so the two can be compared.
    st.st_dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    st.st_ino = stx.stx_ino;
    st.st_mode = stx.stx_mode;
    st.st_nlink = stx.stx_nlink;
    st.st_uid = stx.stx_uid;
    st.st_gid = stx.stx_gid;
    st.st_rdev = makedev(stx.stx_rdev_major, stx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(stx.stx_size);
    st.st_blksize = static_cast<blksize_t>(stx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(stx.stx_blocks);
    st.st_atim = {stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec};
    st.st_mtim = {stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
    st.st_ctim = {stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec};
    // The mask says which fields were really filled in. A kernel that does not know mount ids
    // leaves the bit clear, and the id then stays absent instead of reading as 0.
    if (stx.stx_mask & STATX_MNT_ID)
        out.mountID = stx.stx_mnt_id;
    // A clear attribute bit means "no" only when the attribute mask says the attribute is
    // supported; otherwise the answer stays unknown.
    if (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        out.isMountRoot = (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
    const int flags = follow == FollowLinks::no ? AT_SYMLINK_NOFOLLOW : 0;
    // fstatat would refuse an empty name, so the descriptor itself is asked with fstat.
    const int result = name[0] == '\0' ? ::fstat(folder, &out.stat) : ::fstatat(folder, name, &out.stat, flags);
    if (result != 0)
        return std::unexpected(SystemCallError::fromErrno(name[0] == '\0' ? "fstat" : "fstatat"));
#endif
    return out;
}

std::expected<FileStatus, SystemCallError> statusOf(const std::filesystem::path& path, FollowLinks follow)
{
    // An empty name would describe the working folder instead.
    if (path.empty())
        return std::unexpected(SystemCallError{"statx", ENOENT});
    return statusAt(AT_FDCWD, path.c_str(), follow);
}

std::expected<FileDescriptor, SystemCallError> openFolderAt(int folder, const char* name, FollowLinks follow)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == FollowLinks::no ? O_NOFOLLOW : 0);
    const int fd = ::openat(folder, name, flags);
    if (fd < 0)
        return std::unexpected(SystemCallError::fromErrno("openat"));
    return FileDescriptor(fd);
}

std::expected<FileDescriptor, SystemCallError> openFileAt(int folder, const char* name, int flags, mode_t mode)
{
    // `mode` counts only when the caller's flags create the file, and the process umask still
    // narrows it.
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return std::unexpected(SystemCallError::fromErrno("openat"));
    return FileDescriptor(fd);
}

std::expected<void, SystemCallError> makeFolderAt(int folder, const char* name, mode_t mode)
{
    if (::mkdirat(folder, name, mode) != 0)
        return std::unexpected(SystemCallError::fromErrno("mkdirat"));
    return {};
}

std::expected<void, SystemCallError> renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to)
{
#ifdef SORVALINE_LINUX_FILES
    // The kernel refuses an existing target itself: no check that another program could race.
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return {};
    return std::unexpected(SystemCallError::fromErrno("renameat2"));
#elif defined(__APPLE__)
    if (::renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL) == 0)
        return {};
    return std::unexpected(SystemCallError::fromErrno("renameatx_np"));
#else
    // No atomic call: a file is linked under the new name (which fails on an existing one) and then
    // unlinked; a folder can only be checked first.
    struct stat st {};
    if (::fstatat(fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(SystemCallError::fromErrno("fstatat"));
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromFolder, from, toFolder, to, 0) != 0) {
            // Only an existing target ends the attempt here. Other link failures, such as a file
            // system without hard links, go on to the check and rename below.
            if (errno == EEXIST)
                return std::unexpected(SystemCallError::fromErrno("linkat"));
        } else {
            if (::unlinkat(fromFolder, from, 0) == 0)
                return {};
            // Taken before the next call, which may overwrite errno. Removing the new name then
            // undoes the link, so that the file does not stay under both names.
            const SystemCallError failure = SystemCallError::fromErrno("unlinkat");
            ::unlinkat(toFolder, to, 0);
            return std::unexpected(failure);
        }
    }
    struct stat existing {};
    // rename would replace an existing target, so one that is found is reported as EEXIST. lstat
    // behaviour is needed here, or a dangling link would look like a free name.
    if (::fstatat(toFolder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return std::unexpected(SystemCallError{"renameat", EEXIST});
    if (::renameat(fromFolder, from, toFolder, to) == 0)
        return {};
    return std::unexpected(SystemCallError::fromErrno("renameat"));
#endif
}

FileDescriptor openProcessHandle(pid_t pid)
{
#if defined(SORVALINE_LINUX_FILES) && defined(SYS_pidfd_open)
    // A failed call returns -1, which makes a closed descriptor, the same answer as on systems
    // without the call.
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return FileDescriptor();
#endif
}

} // namespace sorvaline
