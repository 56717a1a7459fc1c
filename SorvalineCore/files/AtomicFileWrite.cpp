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

#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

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

int lockTemporary(int fd, const AtomicWriteFaults& faults)
{
    if (faults.lockTemporary)
        return faults.lockTemporary(fd);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// The temporaries this process's saves are writing, by name and by device and inode. Where flock is
// emulated by record locks (NFS), a lock never conflicts inside one process, and closing any descriptor
// of a file drops every lock the process holds on it: the sweep must not even open one of these, or
// another process's sweep finds it unlocked and removes it under its save. Only the bookkeeping happens
// under the mutex, never a round trip to the file's server: a save takes its name before making the
// file, and a sweep takes the name it is about to open, so the two never meet on one name.
struct LiveTemporaries {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
    std::multiset<std::string> names;
    std::multiset<std::string> sweeping;
};

LiveTemporaries& liveTemporaries()
{
    static LiveTemporaries live;
    return live;
}

// A name a sweep of this process holds until it has closed what it opened there.
class SweptName {
public:
    SweptName(LiveTemporaries& live, std::multiset<std::string>::iterator name) : live_(live), name_(name) {}
    SweptName(const SweptName&) = delete;
    SweptName& operator=(const SweptName&) = delete;
    ~SweptName()
    {
        std::lock_guard guard(live_.mutex);
        live_.sweeping.erase(name_);
    }

private:
    LiveTemporaries& live_;
    std::multiset<std::string>::iterator name_;
};

// A writer holds an exclusive flock on its temporary from just after making it until the rename, so a
// temporary whose lock is free, and that no save of this process writes, was left by a writer that died.
// It is removed only while its name still names the file whose lock was taken; anything else there
// (another user's, not a regular file, one whose lock is refused) stays.
void removeStaleTemporaries(int folder, const std::string& name, const AtomicWriteFaults& faults)
{
    // Listed through a descriptor of its own: the caller's may have been read to its end already.
    const auto listing = openFolderAt(folder, ".", FollowLinks::no);
    if (!listing)
        return;
    const auto names = listNames(listing->get());
    if (!names)
        return;
    const std::string prefix = temporaryPrefix(name);
    auto& live = liveTemporaries();
    for (const auto& entry : *names) {
        if (!isTemporaryOf(entry, prefix))
            continue;
        const auto named = statusAt(folder, entry.c_str());
        if (!named)
            continue;
        std::optional<SweptName> swept;
        {
            std::lock_guard guard(live.mutex);
            if (live.names.contains(entry) || live.files.contains({named->stat.st_dev, named->stat.st_ino}))
                continue;
            swept.emplace(live, live.sweeping.insert(entry));
        }
        // Closed before the name is given back.
        const auto file = openFileAt(folder, entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (!file)
            continue;
        struct stat st {};
        if (::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        {
            std::lock_guard guard(live.mutex);
            if (live.files.contains({st.st_dev, st.st_ino}))
                continue;
        }
        if (lockTemporary(file->get(), faults) != 0)
            continue;
        if (stillNamed(folder, entry, file->get()))
            ::unlinkat(folder, entry.c_str(), 0);
    }
}

// Makes the temporary among the live ones: its name is taken first, its identity entered once it exists;
// out again once its name is gone.
class Temporary {
public:
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() { reset(); }

    bool make(int folder, const std::string& name)
    {
        reset();
        auto& live = liveTemporaries();
        {
            std::lock_guard guard(live.mutex);
            // A name a sweep of this process holds is taken as far as this save is concerned.
            if (live.sweeping.contains(name)) {
                errno = EEXIST;
                return false;
            }
            name_ = live.names.insert(name);
        }
        file_.reset(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        struct stat st {};
        if (!file_ || ::fstat(file_.get(), &st) != 0) {
            const int error = errno;
            if (file_)
                ::unlinkat(folder, name.c_str(), 0);
            reset();
            errno = error;
            return false;
        }
        std::lock_guard guard(live.mutex);
        key_ = {st.st_dev, st.st_ino};
        live.files.insert(*key_);
        return true;
    }
    // Leaves the live ones; the descriptor stays open.
    void leave()
    {
        if (!name_)
            return;
        auto& live = liveTemporaries();
        std::lock_guard guard(live.mutex);
        if (key_)
            live.files.erase(*key_);
        live.names.erase(*name_);
        key_.reset();
        name_.reset();
    }
    void reset()
    {
        leave();
        file_.reset();
    }
    int get() const { return file_.get(); }
    explicit operator bool() const { return bool(file_); }
    int release()
    {
        leave();
        return file_.release();
    }

private:
    FileDescriptor file_;
    std::optional<std::pair<dev_t, ino_t>> key_;
    std::optional<std::multiset<std::string>::iterator> name_;
};

} // namespace

std::expected<void, SystemCallError> writeFileAtomicallyAt(int folder, const std::string& name, const QByteArray& bytes,
                                                           const AtomicWriteFaults& faults)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        return std::unexpected(SystemCallError{"openat", EINVAL});

    // Best effort: a save that cannot tidy still saves.
    removeStaleTemporaries(folder, name, faults);

    // A unique hidden name beside the destination, so the final rename stays on one file system.
    std::string temporary;
    Temporary file;
    int failure = 0;
    for (int tries = 0; tries < 100 && !file; ++tries) {
        char suffix[suffixLength + 1];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", unsigned(::arc4random()), unsigned(::arc4random()));
        temporary = temporaryPrefix(name) + suffix;
        if (!file.make(folder, temporary)) {
            failure = errno;
            if (failure != EEXIST)
                break;
            continue;
        }
        // Another process's save may have taken it for a dead writer's between its making and this lock
        // (the lock is then busy, and that save removes it), or removed it already: a new name is drawn.
        // A file system that refuses locks altogether refuses the sweeps too, so the save goes on unlocked.
        const int locked = lockTemporary(file.get(), faults);
        if (locked == EWOULDBLOCK || !stillNamed(folder, temporary, file.get())) {
            failure = locked == EWOULDBLOCK ? locked : ENOENT;
            file.reset();
        }
    }
    if (!file)
        return std::unexpected(SystemCallError{"openat", failure ? failure : EIO});
    if (faults.temporaryMade)
        faults.temporaryMade();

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
