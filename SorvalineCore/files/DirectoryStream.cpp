/*
 * Lists an open folder in one of two ways: raw getdents64 records read into a buffer reused per
 * thread, or readdir on a duplicated descriptor. In both, next() skips "." and ".." but notes the
 * inode of "." in passing, which folderInode() returns. listNames() runs a stream to its end and
 * gives either the full list or the error, never a partial list. Reading moves the position of the
 * caller's open folder; the readdir build rewinds it first, while the getdents64 build starts
 * where the descriptor stands.
 */
#include "files/DirectoryStream.h"
#include "files/FileStatus.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)
// Defining SORVALINE_PORTABLE_FILES selects the readdir build on Linux too.
#define SORVALINE_LINUX_FILES 1
#endif

namespace sorvaline {

namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isDot(const char* name)
{
    return name[0] == '.' && name[1] == '\0';
}

} // namespace

#ifdef SORVALINE_LINUX_FILES

namespace {

constexpr std::size_t bufferSize = 32 * 1024;

// A walk reads one folder after another on each thread: the buffer of the last one is kept for the next,
// rather than asked of the allocator (and cleared) for every folder. A second stream open at once on the
// thread takes one of its own.
std::unique_ptr<char[]>& spareBuffer()
{
    thread_local std::unique_ptr<char[]> spare;
    return spare;
}

std::unique_ptr<char[]> takeBuffer()
{
    // Moving the buffer out leaves the slot null, which is how a second stream on this thread
    // knows to allocate its own.
    if (auto& spare = spareBuffer())
        return std::move(spare);
    return std::make_unique_for_overwrite<char[]>(bufferSize);
}

} // namespace

struct DirectoryStream::State {
    int fd = -1;
    std::unique_ptr<char[]> buffer = takeBuffer();
    // The bytes the last read filled, and where the next unread record starts within them.
    ssize_t length = 0;
    ssize_t offset = 0;
    std::optional<std::uint64_t> dotInode;

    ~State()
    {
        // The buffer goes to the thread that destroys the stream. If that thread already has a
        // spare, this one is freed with the state.
        if (auto& spare = spareBuffer(); !spare)
            spare = std::move(buffer);
    }
};

DirectoryStream::DirectoryStream(int folder) : state_(std::make_unique<State>())
{
    state_->fd = folder;
}

DirectoryStream::~DirectoryStream() = default;

std::expected<std::optional<DirectoryEntry>, SystemCallError> DirectoryStream::next()
{
    State& s = *state_;
    for (;;) {
        if (s.offset >= s.length) {
            s.length = ::getdents64(s.fd, s.buffer.get(), bufferSize);
            s.offset = 0;
            if (s.length < 0) {
                // Leaves the buffer empty, so a later call reads again.
                s.length = 0;
                return std::unexpected(SystemCallError::fromErrno("getdents64"));
            }
            if (s.length == 0)
                return std::nullopt;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(s.buffer.get() + s.offset);
        // Records vary in size: lengths of 24 and 32 put the offset at 24, then 56, and a refill
        // follows once it reaches length. The name handed out points into the buffer, so that
        // refill overwrites it.
        s.offset += entry->d_reclen;
        if (!isDotOrDotDot(entry->d_name))
            return DirectoryEntry{entry->d_name, entry->d_type, entry->d_ino};
        if (isDot(entry->d_name))
            s.dotInode = entry->d_ino;
    }
}

std::optional<std::uint64_t> DirectoryStream::folderInode() const
{
    // Hash-ordered folders give "." anywhere: it is looked for in what has been read and not yet handed out.
    State& s = *state_;
    // Scans ahead with its own position and leaves offset alone, so next() still hands out these
    // entries. Before the first read there is nothing to scan and the result is empty.
    for (ssize_t at = s.offset; !s.dotInode && at < s.length;) {
        const auto* entry = reinterpret_cast<const dirent64*>(s.buffer.get() + at);
        at += entry->d_reclen;
        if (isDot(entry->d_name))
            s.dotInode = entry->d_ino;
    }
    return s.dotInode;
}

#else

struct DirectoryStream::State {
    DIR* dir = nullptr;
    int openError = 0;
    std::optional<std::uint64_t> dotInode;
};

// The copy shares its file position with the caller's descriptor, hence the rewind. A constructor
// cannot return an error, so a failure is stored for next() to report.
DirectoryStream::DirectoryStream(int folder) : state_(std::make_unique<State>())
{
    // readdir owns the descriptor it is given: it gets a copy, so the caller's stays theirs.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    state_->dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!state_->dir) {
        // Read before close(), which could overwrite it. A failed fdopendir does not take the copy
        // over, so it is closed here.
        state_->openError = errno > 0 ? errno : EIO;
        if (copy >= 0)
            ::close(copy);
    } else {
        ::rewinddir(state_->dir);
    }
}

DirectoryStream::~DirectoryStream()
{
    if (state_->dir)
        ::closedir(state_->dir);
}

std::expected<std::optional<DirectoryEntry>, SystemCallError> DirectoryStream::next()
{
    if (!state_->dir)
        return std::unexpected(SystemCallError{"fdopendir", state_->openError});
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(state_->dir);
        if (!entry) {
            if (errno != 0)
                return std::unexpected(SystemCallError::fromErrno("readdir"));
            return std::nullopt;
        }
        if (!isDotOrDotDot(entry->d_name))
            return DirectoryEntry{entry->d_name, entry->d_type, entry->d_ino};
        if (isDot(entry->d_name))
            state_->dotInode = entry->d_ino;
    }
}

std::optional<std::uint64_t> DirectoryStream::folderInode() const
{
    // Known only once next() has passed "."; unlike the other build, nothing is looked up ahead.
    return state_->dotInode;
}

#endif

std::expected<std::vector<std::string>, SystemCallError> listNames(int folder)
{
    std::vector<std::string> names;
    DirectoryStream stream(folder);
    for (;;) {
        auto entry = stream.next();
        if (!entry)
            return std::unexpected(entry.error());
        if (!*entry)
            return names;
        // Copied, because the view lasts only until the next read.
        names.emplace_back((*entry)->name);
    }
}

std::expected<std::vector<std::string>, SystemCallError> listNames(const std::filesystem::path& folder,
                                                                   FollowLinks follow)
{
    auto fd = openFolderAt(AT_FDCWD, folder.c_str(), follow);
    if (!fd)
        return std::unexpected(fd.error());
    return listNames(fd->get());
}

} // namespace sorvaline
