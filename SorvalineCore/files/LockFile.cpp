/*
 * Derives the path of a lock file and opens it, handing out the descriptor only after checking
 * what was really opened.
 */
#include "files/LockFile.h"

#include "files/FilePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

std::filesystem::path lockFilePath(const std::filesystem::path& guarded)
{
    return std::filesystem::path(trimmedPath(guarded).native() + ".lock");
}

std::expected<int, FileLockError> openLockFile(const std::filesystem::path& url)
{
    const FileLockError failure{url};
    if (!createFolders(deletingLastComponent(url)).has_value())
        return std::unexpected(failure);

    // No O_NOFOLLOW would let a planted link make us create or lock a file elsewhere.
    const int fd = ::open(url.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return std::unexpected(failure);
    struct stat st {};
    // O_CREAT also opens what already exists, so type and owner are checked on the descriptor: the
    // answer then holds for the very file that is returned.
    if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG || st.st_uid != ::geteuid()) {
        ::close(fd);
        return std::unexpected(failure);
    }
    return fd;
}

} // namespace sorvaline
