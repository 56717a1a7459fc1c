#include "files/AtomicFileWrite.h"

#include "files/FilePaths.h"
#include "files/FullSync.h"
#include "files/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

namespace {

std::error_code lastError()
{
    return std::error_code(errno > 0 ? errno : EIO, std::generic_category());
}

} // namespace

std::expected<void, std::error_code> writeFileAtomically(const QByteArray& bytes, const std::filesystem::path& destination)
{
    if (destination.native().find('\0') != std::string::npos)
        return std::unexpected(std::error_code(EINVAL, std::generic_category()));
    const auto target = trimmedPath(destination);
    const auto folder = deletingLastComponent(target);
    if (auto made = createFolders(folder); !made)
        return made;

    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return std::unexpected(lastError());
    const std::string name = lastComponent(target);

    // A unique hidden name beside the destination, so the final rename stays on one file system.
    std::string temporary;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", unsigned(::arc4random()), unsigned(::arc4random()));
        temporary = "." + name + ".tmp-" + suffix;
        fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const auto error = lastError();
        ::close(dirFd);
        return std::unexpected(error);
    }

    std::expected<void, std::error_code> result;
    if (!writeAll(fd, bytes.constData(), std::size_t(bytes.size())).has_value())
        result = std::unexpected(lastError());
    else if (auto synced = fullSyncDescriptor(fd); !synced)
        result = synced;
    if (::close(fd) != 0 && result)
        result = std::unexpected(lastError());
    if (result && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0)
        result = std::unexpected(lastError());
    if (!result) {
        ::unlinkat(dirFd, temporary.c_str(), 0);
        ::close(dirFd);
        return result;
    }
    ::close(dirFd);

    if (auto synced = fullSyncPath(target); !synced)
        return synced;
    return fullSyncPath(folder);
}

} // namespace sorvaline
