/*
 * Loops over write(2), moving the pointer and the remaining count together, until nothing is left
 * or a call fails.
 */
#include "files/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace sorvaline {

std::expected<void, SystemCallError> writeAll(int fd, const char* data, std::size_t size)
{
    std::size_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return std::unexpected(SystemCallError::fromErrno("write"));
        // A zero return sets no errno, and retrying it could loop forever on the same bytes.
        if (written == 0)
            return std::unexpected(SystemCallError{"write", EIO});
        data += written;
        left -= std::size_t(written);
    }
    return {};
}

} // namespace sorvaline
