#include "files/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

namespace {

std::error_code errorOf(int error)
{
    return std::error_code(error > 0 ? error : EIO, std::generic_category());
}

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::expected<std::optional<QByteArray>, std::error_code> readRegularFile(const std::filesystem::path& path,
                                                                          std::size_t maxBytes)
{
    // A dangling link is something at the path, so it is an error rather than no file.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::optional<QByteArray>();
        return std::unexpected(errorOf(errno));
    }
    // Non-blocking, so that opening a pipe without a writer, or a device, returns at once.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return std::unexpected(errorOf(errno));
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return std::unexpected(errorOf(errno));
    if (!S_ISREG(opened.st_mode))
        return std::unexpected(errorOf(EINVAL));
    if (opened.st_size < 0 || std::size_t(opened.st_size) > maxBytes)
        return std::unexpected(errorOf(EFBIG));

    QByteArray bytes;
    bytes.reserve(qsizetype(opened.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errorOf(errno));
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (std::size_t(bytes.size()) + std::size_t(got) > maxBytes)
            return std::unexpected(errorOf(EFBIG));
        bytes.append(buffer, got);
    }
    return std::optional<QByteArray>(std::move(bytes));
}

} // namespace sorvaline
