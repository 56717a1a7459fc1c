#include "system/SizeMeasurer.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "model/ByteCount.h"
#include "system/FileTimes.h"
#include "system/MeasureCache.h"
#include "system/MeasureFaults.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>

namespace sorvaline {

namespace {

// Folders one walk keeps open at once, up to `most`: an eighth of what the process may open at most, so
// several walks at once never exhaust its descriptors; `unlimited` when the process has no limit. The
// limit is read each time, as the process may lower it while it runs.
std::size_t maxOpenFolders(std::size_t most, std::size_t unlimited)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    return std::clamp<std::size_t>(std::size_t(limit.rlim_cur / 8), 16, most);
}

// On one thread enough for any sane depth; deeper folders are closed and found again on the way back up.
std::size_t maxOpenFoldersAlone()
{
    return maxOpenFolders(64, 64);
}

// On several threads: enough for the depth every thread is at and for work waiting for idle threads, with
// as many threads as a cold disk keeps busy when the process may open that many.
std::size_t maxOpenFoldersOnThreads()
{
    return maxOpenFolders(512, 128);
}

// What one thread counted; the counts of subtrees walked elsewhere are added in at the end.
class Counter : public WalkVisitor {
public:
    struct Rules {
        const SizeMeasurer::SkippedNames& skipped;
        const VolumeFilter* filter;
        const MeasureCache* cache = nullptr;
        bool crossesMounts = true;
        std::string_view root; // the walk's root as the walk reports it
    };

    explicit Counter(const Rules& rules) : rules_(rules) {}

    WalkAction visit(const WalkEntry& entry) override
    {
        const struct stat& st = entry.status.stat;
        if (!S_ISDIR(st.st_mode)) {
            // Links are counted as their own small entries, and each hard link to a file counts it again.
            bytes_ = saturatingAdd(bytes_, allocatedSize(st));
            if (!hasNewest_ || isLater(st.st_mtim, newest_)) {
                newest_ = st.st_mtim;
                hasNewest_ = true;
            }
            return WalkAction::skip;
        }
        if (!rules_.skipped.empty() && rules_.skipped.find(entry.name) != rules_.skipped.end()) {
            leftSomethingOut_ = true;
            return WalkAction::skip;
        }
        if (entry.onOtherMount)
            metOtherMount_ = true;
        if (const VolumeFilter* filter = rules_.filter) {
            const std::optional<VolumeID> volume = filter->reader
                ? filter->reader(std::filesystem::path(entry.path))
                : std::optional<VolumeID>(st.st_dev);
            if (volume && *volume != filter->root) {
                metOtherMount_ = true;
                return WalkAction::skip;
            }
        }
        if (entry.onOtherMount && !rules_.crossesMounts)
            return WalkAction::skip;
        if (rules_.cache)
            if (const auto measured = rules_.cache->find(FileIdentity::of(st), rules_.crossesMounts)) {
                take(*measured);
                return WalkAction::skip;
            }
        return WalkAction::enter;
    }

    void fail(std::string_view path, const SystemCallError& error) override
    {
        if (path == rules_.root)
            rootFailed_ = true;
        if (error.isPermissionDenied())
            ++permissionFailures_;
        else
            ++otherFailures_;
    }

    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<Counter>(rules_); }

    void join(WalkVisitor& other) override
    {
        const auto& o = static_cast<const Counter&>(other);
        bytes_ = saturatingAdd(bytes_, o.bytes_);
        if (o.hasNewest_ && (!hasNewest_ || isLater(o.newest_, newest_))) {
            newest_ = o.newest_;
            hasNewest_ = true;
        }
        permissionFailures_ += o.permissionFailures_;
        otherFailures_ += o.otherFailures_;
        if (o.takenNewest_ && (!takenNewest_ || *o.takenNewest_ > *takenNewest_))
            takenNewest_ = o.takenNewest_;
        metOtherMount_ = metOtherMount_ || o.metOtherMount_;
        rootFailed_ = rootFailed_ || o.rootFailed_;
        leftSomethingOut_ = leftSomethingOut_ || o.leftSomethingOut_;
    }

    void noteStopped() { ++otherFailures_; }
    bool metOtherMount() const { return metOtherMount_; }
    bool leftSomethingOut() const { return leftSomethingOut_; }
    // Totals that hold for the folder itself: its root was read, and nothing but a refusal of access
    // (which stays until someone changes it) was missed. A replaced root or a failed read says nothing
    // lasting about the folder.
    bool heldForTheFolder() const { return !rootFailed_ && otherFailures_ == 0; }

    DirectoryStats result() const
    {
        DirectoryStats stats;
        stats.allocatedBytes = bytes_;
        if (hasNewest_)
            stats.newestModification = dateFromFileTime(newest_);
        if (takenNewest_ && (!stats.newestModification || *takenNewest_ > *stats.newestModification))
            stats.newestModification = takenNewest_;
        stats.partial = permissionFailures_ + otherFailures_ > 0;
        stats.permissionDenied = permissionFailures_ > 0 && otherFailures_ == 0;
        return stats;
    }

private:
    // A subtree measured before, counted as if walked again.
    void take(const DirectoryStats& measured)
    {
        bytes_ = saturatingAdd(bytes_, measured.allocatedBytes);
        if (measured.newestModification && (!takenNewest_ || *measured.newestModification > *takenNewest_))
            takenNewest_ = measured.newestModification;
        if (measured.partial)
            ++(measured.permissionDenied ? permissionFailures_ : otherFailures_);
    }

    Rules rules_;
    std::int64_t bytes_ = 0;
    timespec newest_ {};
    bool hasNewest_ = false;
    std::int64_t permissionFailures_ = 0;
    std::int64_t otherFailures_ = 0;
    std::optional<QDateTime> takenNewest_;
    bool metOtherMount_ = false;
    bool leftSomethingOut_ = false;
    bool rootFailed_ = false;
};

// The caller's test faults go to every thread of the walk, one call at a time. A thread that waited for
// its turn while a stop came does not read any more, as one walking alone would not.
WalkFaults faultsForWalk(const MeasureFaults* faults, std::stop_token stop)
{
    WalkFaults out;
    if (!faults)
        return out;
    auto guard = std::make_shared<std::mutex>();
    if (faults->openDirectory)
        out.openFolder = [guard, stop, hook = faults->openDirectory](const std::filesystem::path& path) {
            std::lock_guard lock(*guard);
            return stop.stop_requested() ? ECANCELED : hook(path);
        };
    if (faults->statEntry)
        out.statEntry = [guard, stop, hook = faults->statEntry](const std::filesystem::path& path, struct stat& st) {
            std::lock_guard lock(*guard);
            return stop.stop_requested() ? ECANCELED : hook(path, st);
        };
    return out;
}

// The entry's own values; `read` is its status when it was read already.
DirectoryStats measureEntry(const std::filesystem::path& path, const struct stat* read = nullptr)
{
    struct stat st {};
    std::optional<SystemCallError> failure;
    if (read)
        st = *read;
    else if (const auto status = statusOf(path, FollowLinks::no))
        st = status->stat;
    else
        failure = status.error();
    if (!failure)
        if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->statEntry)
            if (const int injected = faults->statEntry(path, st); injected != 0)
                failure = SystemCallError{"statx", injected};
    if (failure)
        return DirectoryStats{0, std::nullopt, true, failure->isPermissionDenied()};
    return DirectoryStats{allocatedSize(st), dateFromFileTime(st.st_mtim), false, false};
}

DirectoryStats measureFolder(const std::filesystem::path& path, const FileStatus& root,
                             const SizeMeasurer::Options& options)
{
    std::optional<VolumeFilter> filter = options.volume;
    bool crossMounts = !filter;
    if (options.onRootVolume) {
        if (options.volumeReader) {
            if (const std::optional<VolumeID> root = options.volumeReader(path))
                filter = VolumeFilter{options.volumeReader, *root};
        } else {
            crossMounts = false;
        }
    }
    // A volume given by a reader is the reader's to tell; without one, a volume is one mount.
    if (filter && filter->reader)
        crossMounts = true;

    WalkOptions walk;
    walk.crossMounts = crossMounts;
    walk.maxOpenFolders = options.pool ? maxOpenFoldersOnThreads() : maxOpenFoldersAlone();
    walk.stop = options.stop;
    walk.faults = faultsForWalk(MeasureFaults::current(), options.stop);
    walk.pool = options.pool;
    walk.knownStatuses = options.knownStatuses;

    // Totals kept under other rules would not be the totals asked for; a walk that skips names takes
    // none, but keeps its own when it met no such name.
    MeasureCache* cache = !(filter && filter->reader) ? options.cache : nullptr;
    const MeasureCache* taken = options.skipped.empty() ? cache : nullptr;
    if (taken)
        if (auto measured = taken->find(FileIdentity::of(root.stat), crossMounts))
            return std::move(*measured);

    Counter counter({options.skipped, filter ? &*filter : nullptr, taken, crossMounts, path.native()});
    if (walkTree(path, FollowLinks::yes, root, counter, walk) == WalkEnd::stopped) {
        counter.noteStopped();
        return counter.result();
    }
    DirectoryStats result = counter.result();
    if (cache && !counter.leftSomethingOut() && counter.heldForTheFolder())
        cache->store(FileIdentity::of(root.stat), {result, counter.metOtherMount(), crossMounts});
    return result;
}

} // namespace

SizeMeasurer::Options SizeMeasurer::Options::stoppingOn(std::stop_token stop)
{
    Options options;
    options.stop = std::move(stop);
    return options;
}

DirectoryStats SizeMeasurer::measure(const std::filesystem::path& path)
{
    return measure(path, Options());
}

DirectoryStats SizeMeasurer::measure(const std::filesystem::path& path, const Options& options)
{
    if (options.entryOnly)
        return measureEntry(path);
    // Most paths are no links: their own status is all there is to read.
    if (const auto own = statusOf(path, FollowLinks::no); own && !S_ISLNK(own->stat.st_mode))
        return measure(path, options, *own);
    const auto followed = statusOf(path, FollowLinks::yes);
    if (!followed) {
        const int error = followed.error().error;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return {};
        // Something is there that cannot be looked at: not an empty place, an unread one.
        return DirectoryStats{0, std::nullopt, true, followed.error().isPermissionDenied()};
    }
    if (followed->isDirectory())
        return measureFolder(path, *followed, options);
    return measureEntry(path);
}

DirectoryStats SizeMeasurer::measure(const std::filesystem::path& path, const Options& options, const FileStatus& own)
{
    if (options.entryOnly || S_ISLNK(own.stat.st_mode))
        return measure(path, options);
    // A later walk that lists this entry takes the status instead of reading it again.
    if (options.cache)
        options.cache->keepStatus(path.native(), own);
    return own.isDirectory() ? measureFolder(path, own, options) : measureEntry(path, &own.stat);
}

std::optional<VolumeID> SizeMeasurer::volumeIdentifier(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::yes);
    if (!status)
        return std::nullopt;
    return VolumeID(status->stat.st_dev);
}

} // namespace sorvaline
