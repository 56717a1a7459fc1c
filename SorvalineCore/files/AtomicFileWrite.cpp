#include "files/AtomicFileWrite.h"

#include "files/DirectoryStream.h"
#include "files/FileDescriptor.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/FullSync.h"
#include "files/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace sorvaline {

namespace {

constexpr std::size_t suffixLength = 16;

std::string temporaryPrefix(const std::string& name)
{
    return "." + name + ".tmp-";
}

bool isTemporaryOf(std::string_view entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + suffixLength || !entry.starts_with(prefix))
        return false;
    return std::all_of(entry.begin() + std::ptrdiff_t(prefix.size()), entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `folder` is still the file open as `fd`.
bool stillNamed(int folder, const std::string& name, int fd)
{
    struct stat open {};
    const auto named = statusAt(folder, name.c_str());
    return ::fstat(fd, &open) == 0 && named && sameFile(named->stat, open);
}

// A writer holds an exclusive flock on its temporary from just after making it until the rename, so a
// temporary whose lock is free was left by a writer that died. It is removed only while its name still
// names the file whose lock was taken; anything else there (another user's, not a regular file) stays.
void removeStaleTemporaries(int folder, const std::string& name)
{
    const auto names = listNames(folder);
    if (!names)
        return;
    const std::string prefix = temporaryPrefix(name);
    for (const auto& entry : *names) {
        if (!isTemporaryOf(entry, prefix))
            continue;
        const auto file = openFileAt(folder, entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (!file)
            continue;
        struct stat st {};
        if (::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::flock(file->get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (stillNamed(folder, entry, file->get()))
            ::unlinkat(folder, entry.c_str(), 0);
    }
}

} // namespace

std::expected<void, SystemCallError> writeFileAtomicallyAt(int folder, const std::string& name, const QByteArray& bytes)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        return std::unexpected(SystemCallError{"openat", EINVAL});

    // Best effort: a save that cannot tidy still saves.
    removeStaleTemporaries(folder, name);

    // A unique hidden name beside the destination, so the final rename stays on one file system.
    std::string temporary;
    FileDescriptor file;
    for (int tries = 0; tries < 100 && !file; ++tries) {
        char suffix[suffixLength + 1];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", unsigned(::arc4random()), unsigned(::arc4random()));
        temporary = temporaryPrefix(name) + suffix;
        file.reset(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file && errno != EEXIST)
            break;
        // Another save may have taken it for a dead writer's between its making and this lock: the
        // lock or the name then tells, and a new name is drawn.
        if (file && (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(folder, temporary, file.get())))
            file.reset();
    }
    if (!file)
        return std::unexpected(SystemCallError::fromErrno("openat"));

    std::expected<void, SystemCallError> result;
    if (const auto written = writeAll(file.get(), bytes.constData(), std::size_t(bytes.size())); !written)
        result = std::unexpected(written.error());
    else
        result = fullSyncDescriptor(file.get());
    // Closed only once the temporary's name is gone, so its lock covers it the whole time.
    if (result && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        result = std::unexpected(SystemCallError::fromErrno("renameat"));
    if (!result)
        ::unlinkat(folder, temporary.c_str(), 0);
    if (::close(file.release()) != 0 && result)
        result = std::unexpected(SystemCallError::fromErrno("close"));
    if (!result)
        return result;
    return fullSyncDescriptor(folder);
}

std::expected<void, SystemCallError> writeFileAtomically(const QByteArray& bytes, const std::filesystem::path& destination,
                                                         MissingFolders missing)
{
    if (destination.native().find('\0') != std::string::npos)
        return std::unexpected(SystemCallError{"open", EINVAL});
    const auto target = trimmedPath(destination);
    const auto folder = deletingLastComponent(target);
    if (missing == MissingFolders::create)
        if (auto made = createFolders(folder); !made)
            return made;
    const auto held = openFolderAt(AT_FDCWD, folder.c_str(), FollowLinks::yes);
    if (!held)
        return std::unexpected(held.error());
    return writeFileAtomicallyAt(held->get(), lastComponent(target), bytes);
}

} // namespace sorvaline
