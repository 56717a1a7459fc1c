#include "system/SizeMeasurer.h"

#include "model/ByteCount.h"
#include "system/FileTimes.h"
#include "system/MeasureFaults.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sorvaline {

namespace {

// Enough for any sane depth; deeper folders are closed and found again on the way back up, so several
// walks at once never exhaust the process's descriptors.
constexpr std::size_t maxOpenDirectories = 64;
constexpr std::size_t listingBufferSize = 64 * 1024;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    std::size_t operator()(const Identity& id) const noexcept
    {
        return std::hash<std::uint64_t>{}(std::uint64_t(id.device) * 0x9e3779b97f4a7c15ULL ^ std::uint64_t(id.inode));
    }
};

Identity identityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

int openDirectoryAt(int parent, const char* name, bool followLink)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    return ::openat(parent, name, flags);
}

struct PendingDirectory {
    std::string name;
    Identity identity;
};

struct Frame {
    int fd = -1; // -1 while closed to spare descriptors
    std::string path;
    std::size_t nameOffset = 0; // where the last component starts in `path`
    Identity identity;
    std::vector<PendingDirectory> subdirectories;
    std::size_t next = 0;
};

// One walk over a folder tree through directory descriptors, never following a symbolic link below the root.
// Each folder is listed completely before its subfolders are entered; the stack of folders is explicit.
template <typename StopRule>
class Walk {
public:
    Walk(const SizeMeasurer::SkippedNames& skipped, const VolumeFilter* filter, StopRule stop)
        : skipped_(skipped), filter_(filter), stop_(std::move(stop)), faults_(MeasureFaults::current())
    {
    }

    ~Walk()
    {
        for (const Frame& frame : stack_)
            if (frame.fd >= 0)
                ::close(frame.fd);
    }

    DirectoryStats run(const std::filesystem::path& root)
    {
        const std::string rootPath = root.native();
        int error = faults_ && faults_->openDirectory ? faults_->openDirectory(root) : 0;
        int fd = -1;
        struct stat st {};
        if (error == 0) {
            fd = openDirectoryAt(AT_FDCWD, rootPath.c_str(), true);
            if (fd >= 0 && ::fstat(fd, &st) != 0) {
                error = errno;
                ::close(fd);
                fd = -1;
            } else if (fd < 0) {
                error = errno;
            }
        }
        if (fd < 0) {
            // An unreadable root counts like any folder that cannot be listed.
            fail(error);
            return result();
        }

        Frame frame;
        frame.fd = fd;
        frame.path = rootPath;
        frame.nameOffset = rootPath.size();
        frame.identity = identityOf(st);
        push(std::move(frame));

        while (!stack_.empty() && !stopped_) {
            Frame& top = stack_.back();
            if (top.next == top.subdirectories.size()) {
                pop();
                continue;
            }
            const PendingDirectory& pending = top.subdirectories[top.next++];
            enter(top, pending);
        }
        return result();
    }

private:
    void fail(int error)
    {
        if (isPermissionDenied(error))
            ++permissionFailures_;
        else
            ++otherFailures_;
    }

    static std::string childPath(const std::string& parent, std::string_view name)
    {
        std::string path;
        path.reserve(parent.size() + 1 + name.size());
        path += parent;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
        return path;
    }

    void enter(const Frame& parent, const PendingDirectory& pending)
    {
        std::string path = childPath(parent.path, pending.name);
        int error = faults_ && faults_->openDirectory ? faults_->openDirectory(path) : 0;
        int fd = -1;
        if (error == 0) {
            fd = openDirectoryAt(parent.fd, pending.name.c_str(), false);
            if (fd < 0)
                error = errno;
        }
        if (fd < 0) {
            fail(error);
            return;
        }
        Frame frame;
        frame.fd = fd;
        frame.nameOffset = path.size() - pending.name.size();
        frame.path = std::move(path);
        frame.identity = pending.identity;
        push(std::move(frame));
    }

    void push(Frame frame)
    {
        ancestors_.insert(frame.identity);
        stack_.push_back(std::move(frame));
        ++openCount_;
        if (openCount_ > maxOpenDirectories) {
            // Frames [1, lowestOpen_) are closed; the root stays open as the anchor for finding them again.
            Frame& oldest = stack_[lowestOpen_];
            ::close(oldest.fd);
            oldest.fd = -1;
            --openCount_;
            ++lowestOpen_;
        }
        list(stack_.back());
    }

    void pop()
    {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        ancestors_.erase(done.identity);
        if (!stack_.empty()) {
            const std::size_t parent = stack_.size() - 1;
            if (stack_[parent].fd < 0 && reopen(parent, done.fd))
                lowestOpen_ = parent;
            else
                lowestOpen_ = std::min(lowestOpen_, std::max<std::size_t>(stack_.size(), 1));
        }
        if (done.fd >= 0) {
            ::close(done.fd);
            --openCount_;
        }
    }

    static bool hasIdentity(int fd, const Identity& expected)
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && identityOf(st) == expected;
    }

    // Finds a closed folder again: through ".." of its child, else name by name from the root. A folder
    // that was moved or replaced meanwhile is not entered again; the walk counts it as unseen.
    bool reopen(std::size_t index, int childFd)
    {
        Frame& frame = stack_[index];
        int fd = childFd >= 0 ? openDirectoryAt(childFd, "..", false) : -1;
        if (fd >= 0 && !hasIdentity(fd, frame.identity)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            int current = stack_.front().fd;
            for (std::size_t i = 1; i <= index && current >= 0; ++i) {
                const Frame& step = stack_[i];
                int nextFd = openDirectoryAt(current, step.path.c_str() + step.nameOffset, false);
                if (nextFd >= 0 && !hasIdentity(nextFd, step.identity)) {
                    ::close(nextFd);
                    nextFd = -1;
                }
                if (current != stack_.front().fd)
                    ::close(current);
                current = nextFd;
            }
            fd = current;
        }
        if (fd < 0) {
            ++otherFailures_;
            frame.next = frame.subdirectories.size();
            return false;
        }
        frame.fd = fd;
        ++openCount_;
        return true;
    }

    void list(Frame& frame)
    {
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(listingBufferSize);
        for (;;) {
            const ssize_t length = ::getdents64(frame.fd, buffer_.get(), listingBufferSize);
            if (length < 0) {
                fail(errno);
                return;
            }
            if (length == 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer_.get() + offset);
                offset += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (stop_()) {
                    ++otherFailures_;
                    stopped_ = true;
                    return;
                }
                count(frame, name);
            }
        }
    }

    void count(Frame& frame, const char* name)
    {
        struct stat st {};
        int error = ::fstatat(frame.fd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 ? 0 : errno;
        if (error == 0 && faults_ && faults_->statEntry)
            error = faults_->statEntry(childPath(frame.path, name), st);
        if (error != 0) {
            fail(error);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Links are counted as their own small entries, and each hard link to a file counts it again.
            bytes_ = saturatingAdd(bytes_, allocatedSize(st));
            if (!hasNewest_ || isLater(st.st_mtim, newest_)) {
                newest_ = st.st_mtim;
                hasNewest_ = true;
            }
            return;
        }
        if (!skipped_.empty() && skipped_.find(std::string_view(name)) != skipped_.end())
            return;
        if (filter_) {
            const std::optional<VolumeID> volume =
                filter_->reader ? filter_->reader(childPath(frame.path, name)) : std::optional<VolumeID>(st.st_dev);
            if (volume && *volume != filter_->root)
                return;
        }
        // A bind mount can lead back to a folder above; its contents are being counted already.
        if (ancestors_.contains(identityOf(st)))
            return;
        frame.subdirectories.push_back({name, identityOf(st)});
    }

    DirectoryStats result() const
    {
        DirectoryStats stats;
        stats.allocatedBytes = bytes_;
        if (hasNewest_)
            stats.newestModification = dateFromFileTime(newest_);
        stats.partial = permissionFailures_ + otherFailures_ > 0;
        stats.permissionDenied = permissionFailures_ > 0 && otherFailures_ == 0;
        return stats;
    }

    const SizeMeasurer::SkippedNames& skipped_;
    const VolumeFilter* filter_;
    StopRule stop_;
    const MeasureFaults* faults_;

    std::vector<Frame> stack_;
    std::unordered_set<Identity, IdentityHash> ancestors_;
    std::size_t openCount_ = 0;
    std::size_t lowestOpen_ = 1;
    std::unique_ptr<char[]> buffer_;
    bool stopped_ = false;

    std::int64_t bytes_ = 0;
    timespec newest_ {};
    bool hasNewest_ = false;
    std::int64_t permissionFailures_ = 0;
    std::int64_t otherFailures_ = 0;
};

template <typename StopRule>
DirectoryStats walk(const std::filesystem::path& root, const SizeMeasurer::SkippedNames& skipped,
                    const std::optional<VolumeFilter>& filter, StopRule stop)
{
    Walk<StopRule> walk(skipped, filter ? &*filter : nullptr, std::move(stop));
    return walk.run(root);
}

// Missing gives the empty value, a folder (a final link followed) is walked, anything else is one file.
template <typename WalkFolder>
DirectoryStats dispatch(const std::filesystem::path& path, WalkFolder walkFolder)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return {};
        // Something is there that cannot be looked at: not an empty place, an unread one.
        return DirectoryStats{0, std::nullopt, true, isPermissionDenied(error)};
    }
    if (S_ISDIR(st.st_mode))
        return walkFolder();
    return SizeMeasurer::measureFile(path);
}

constexpr auto neverStop = [] { return false; };

} // namespace

DirectoryStats SizeMeasurer::measure(const std::filesystem::path& path, const SkippedNames& skipped)
{
    return dispatch(path, [&] { return walk(path, skipped, std::nullopt, neverStop); });
}

DirectoryStats SizeMeasurer::measureUntil(const std::filesystem::path& path, const SkippedNames& skipped,
                                          const StopFunction& stop)
{
    return dispatch(path, [&] { return walk(path, skipped, std::nullopt, [&] { return stop && stop(); }); });
}

DirectoryStats SizeMeasurer::measureUntil(const std::filesystem::path& path, const VolumeFilter::Reader& reader,
                                          const StopFunction& stop)
{
    return dispatch(path, [&] {
        std::optional<VolumeFilter> filter;
        if (reader)
            if (const std::optional<VolumeID> root = reader(path))
                filter = VolumeFilter{reader, *root};
        return walk(path, {}, filter, [&] { return stop && stop(); });
    });
}

DirectoryStats SizeMeasurer::measureCancellable(const std::filesystem::path& directory, const SkippedNames& skipped,
                                                const std::optional<VolumeFilter>& filter, std::stop_token stop)
{
    return walk(directory, skipped, filter, [&] { return stop.stop_requested(); });
}

DirectoryStats SizeMeasurer::measureFile(const std::filesystem::path& path)
{
    struct stat st {};
    int error = ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (error == 0)
        if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->statEntry)
            error = faults->statEntry(path, st);
    if (error != 0)
        return DirectoryStats{0, std::nullopt, true, isPermissionDenied(error)};
    return DirectoryStats{allocatedSize(st), dateFromFileTime(st.st_mtim), false, false};
}

std::optional<VolumeID> SizeMeasurer::volumeIdentifier(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return VolumeID(st.st_dev);
}

bool isPermissionDenied(int errorNumber)
{
    return errorNumber == EPERM || errorNumber == EACCES;
}

bool isPermissionDenied(const std::error_code& error)
{
    return (error.category() == std::generic_category() || error.category() == std::system_category()) &&
           isPermissionDenied(error.value());
}

} // namespace sorvaline
