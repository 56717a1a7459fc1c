/*
 * Keeps a log file open through one descriptor and extends it only at its end. open() settles
 * which file is held, and lock() then confirms that the path still names it. The other methods
 * take no lock themselves, so a caller sharing the file holds lock() across the check for a
 * partial line, the cut, the append and the sync. Reads use explicit offsets and writes go through
 * O_APPEND, so neither depends on the descriptor's file position.
 */
#include "files/AppendOnlyFile.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/FullSync.h"
#include "files/WriteAll.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace sorvaline {

namespace {

// Non-blocking, so that a named pipe put in its place cannot hold the open; a terminal put there never
// becomes this process's controlling terminal.
constexpr int appendFlags = O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY;

std::expected<off_t, SystemCallError> sizeOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::unexpected(SystemCallError::fromErrno("fstat"));
    return st.st_size;
}

// Callers ask only for ranges inside a size they have just measured, so a short count is treated
// as a file that shrank in between and becomes EIO instead of a half-filled buffer.
std::expected<void, SystemCallError> readExactly(int fd, char* into, std::size_t count, off_t at)
{
    ssize_t got = -1;
    do {
        got = ::pread(fd, into, count, at);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::unexpected(SystemCallError::fromErrno("pread"));
    if (std::size_t(got) != count)
        return std::unexpected(SystemCallError{"pread", EIO});
    return {};
}

} // namespace

std::expected<AppendOnlyFile, SystemCallError> AppendOnlyFile::open(const std::filesystem::path& url)
{
    // An embedded NUL would end the string at c_str(), and a shorter path than the one asked for
    // would be opened.
    if (url.empty() || url.native().find('\0') != std::string::npos)
        return std::unexpected(SystemCallError{"openat", EINVAL});
    if (auto made = createFolders(deletingLastComponent(trimmedPath(url))); !made)
        return std::unexpected(made.error());
    // Opened as it is, else created exclusively, so that `created` is known without a look before.
    std::expected<FileDescriptor, SystemCallError> opened = std::unexpected(SystemCallError{"openat", EEXIST});
    bool created = false;
    // If the first open gives ENOENT and the exclusive create then gives EEXIST, the second turn
    // opens what the other process made. The bound stops a name that keeps appearing and vanishing
    // from looping forever; the EEXIST set above is then returned.
    for (int tries = 0; tries < 8; ++tries) {
        auto existing = openFileAt(AT_FDCWD, url.c_str(), appendFlags);
        if (existing || existing.error().error != ENOENT) {
            opened = std::move(existing);
            break;
        }
        auto made = openFileAt(AT_FDCWD, url.c_str(), appendFlags | O_CREAT | O_EXCL, 0600);
        if (made || made.error().error != EEXIST) {
            created = bool(made);
            opened = std::move(made);
            break;
        }
        // Another made it in between: that one is opened on the next turn.
    }
    if (!opened)
        return std::unexpected(opened.error());
    struct stat st {};
    if (::fstat(opened->get(), &st) != 0)
        return std::unexpected(SystemCallError::fromErrno("fstat"));
    // Tested on the open descriptor, before the mode is touched, so a device or pipe keeps its own
    // permissions.
    if (!S_ISREG(st.st_mode))
        return std::unexpected(SystemCallError{"fstat", EINVAL});
    // The mode given at creation does not affect a file that already existed, so it is set here
    // for both cases.
    if (::fchmod(opened->get(), 0600) != 0)
        return std::unexpected(SystemCallError::fromErrno("fchmod"));
    return AppendOnlyFile(std::move(*opened), created, url);
}

std::expected<void, SystemCallError> AppendOnlyFile::lock() const
{
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return std::unexpected(SystemCallError::fromErrno("flock"));
    }
    struct stat open {};
    if (::fstat(fd_.get(), &open) != 0)
        return std::unexpected(SystemCallError::fromErrno("fstat"));
    const auto named = statusAt(AT_FDCWD, url_.c_str());
    if (!named && !named.error().isMissing())
        return std::unexpected(named.error());
    // Device and inode together identify a file. A missing name counts as stale too, while other
    // status failures were returned above. On ESTALE the flock on the old file stays held until
    // the descriptor is closed.
    if (!named || named->stat.st_dev != open.st_dev || named->stat.st_ino != open.st_ino)
        return std::unexpected(SystemCallError{"flock", ESTALE});
    return {};
}

std::expected<bool, SystemCallError> AppendOnlyFile::endsMidLine() const
{
    const auto size = sizeOf(fd_.get());
    if (!size)
        return std::unexpected(size.error());
    // An empty file has no unfinished line, and the offset below would be -1.
    if (*size <= 0)
        return false;
    char last = 0;
    if (auto read = readExactly(fd_.get(), &last, 1, *size - 1); !read)
        return std::unexpected(read.error());
    return last != '\n';
}

std::expected<void, SystemCallError> AppendOnlyFile::cutPartialLine() const
{
    const auto size = sizeOf(fd_.get());
    if (!size)
        return std::unexpected(size.error());
    off_t end = *size;
    off_t keep = 0;
    char block[65536];
    while (end > 0) {
        // With 70000 bytes the first block covers 4464 to 70000. A last line feed at index 100 of
        // it gives keep = 4464 + 100 + 1 = 4565; with none there, the next block covers 0 to 4464.
        const off_t start = end > off_t(sizeof block) ? end - off_t(sizeof block) : 0;
        const std::size_t wanted = std::size_t(end - start);
        if (auto read = readExactly(fd_.get(), block, wanted, start); !read)
            return std::unexpected(read.error());
        if (const auto feed = std::string_view(block, wanted).rfind('\n'); feed != std::string_view::npos) {
            keep = start + off_t(feed) + 1;
            break;
        }
        end = start;
    }
    // Also the way out for an empty file, where both are 0.
    if (keep == *size)
        return {};
    if (::ftruncate(fd_.get(), keep) != 0)
        return std::unexpected(SystemCallError::fromErrno("ftruncate"));
    return {};
}

// Adds no line feed: bytes that do not end with one are later seen by endsMidLine() as unfinished,
// and cutPartialLine() would drop them.
std::expected<void, SystemCallError> AppendOnlyFile::append(const QByteArray& bytes) const
{
    return writeAll(fd_.get(), bytes.constData(), std::size_t(bytes.size()));
}

std::expected<void, SystemCallError> AppendOnlyFile::sync() const
{
    return fullSyncDescriptor(fd_.get());
}

} // namespace sorvaline
