#include "files/RegularFile.h"

#include "files/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

std::expected<std::optional<QByteArray>, SystemCallError> readRegularFile(const std::filesystem::path& path,
                                                                          std::size_t maxBytes)
{
    // A dangling link is something at the path, so it is an error rather than no file.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::optional<QByteArray>();
        return std::unexpected(SystemCallError::fromErrno("lstat"));
    }
    // Non-blocking, so that opening a pipe without a writer, or a device, returns at once.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file)
        return std::unexpected(SystemCallError::fromErrno("open"));
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return std::unexpected(SystemCallError::fromErrno("fstat"));
    if (!S_ISREG(opened.st_mode))
        return std::unexpected(SystemCallError{"fstat", EINVAL});
    if (opened.st_size < 0 || std::size_t(opened.st_size) > maxBytes)
        return std::unexpected(SystemCallError{"fstat", EFBIG});

    QByteArray bytes;
    bytes.reserve(qsizetype(opened.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(SystemCallError::fromErrno("read"));
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (std::size_t(bytes.size()) + std::size_t(got) > maxBytes)
            return std::unexpected(SystemCallError{"read", EFBIG});
        bytes.append(buffer, got);
    }
    return std::optional<QByteArray>(std::move(bytes));
}

} // namespace sorvaline
