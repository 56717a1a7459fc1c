/*
 * Opens a folder while refusing links at every level of its path. openFolderWithoutLinks first
 * checks and splits the path, then lets the kernel do the whole lookup in one call where it can.
 * Otherwise componentByComponent walks down from "/", holding each folder open while it opens the
 * next.
 */
#include "files/FolderWithoutLinks.h"

#include "files/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)
#define SORVALINE_LINUX_FILES 1
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace sorvaline {

namespace {

std::expected<FileDescriptor, SystemCallError> componentByComponent(const std::vector<std::string>& parts)
{
    auto folder = openFolderAt(AT_FDCWD, "/", FollowLinks::yes);
    for (const auto& part : parts) {
        if (!folder)
            break;
        // Opened relative to the folder already held, so a change to the names above it cannot
        // redirect the walk.
        auto next = openFolderAt(folder->get(), part.c_str(), FollowLinks::no);
        // O_DIRECTORY answers ENOTDIR for a link before O_NOFOLLOW can: say what it is.
        struct stat st {};
        if (!next && next.error().error == ENOTDIR
            && ::fstatat(folder->get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return std::unexpected(SystemCallError{"openat", ELOOP});
        // The assignment closes the previous folder, so at most two are open at once. An error
        // stored here ends the loop on its next turn and is returned.
        folder = std::move(next);
    }
    return folder;
}

} // namespace

std::expected<FileDescriptor, SystemCallError> openFolderWithoutLinks(const std::filesystem::path& folder)
{
    if (!folder.is_absolute())
        return std::unexpected(SystemCallError{"open", EINVAL});
    std::vector<std::string> parts;
    for (const auto& part : folder.relative_path()) {
        const std::string name = part.native();
        if (name.empty())
            continue; // a trailing separator
        if (name == "." || name == "..")
            return std::unexpected(SystemCallError{"open", EINVAL});
        parts.push_back(name);
    }
#ifdef SORVALINE_LINUX_FILES
    // Zeroed because the kernel refuses unknown bits and a mode given without a creating flag.
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0)
        return FileDescriptor(int(fd));
    // Kernels before 5.6 and some sandboxes lack the call: the walk below answers the same.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG)
        return std::unexpected(SystemCallError::fromErrno("openat2"));
#endif
    return componentByComponent(parts);
}

} // namespace sorvaline
