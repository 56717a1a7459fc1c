#include "files/TreeWalker.h"

#include "files/DirectoryStream.h"
#include "files/WalkPool.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sorvaline {

namespace {

// Device, inode and mount: what a folder is, and which mount it was found on.
struct Mark {
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<std::uint64_t> mountID;

    static Mark of(const FileStatus& status) { return {status.stat.st_dev, status.stat.st_ino, status.mountID}; }
    bool sameFolder(const Mark& other) const { return device == other.device && inode == other.inode; }
};

// The folders above a queued one, shared by the tasks below it, so the loop check travels with the work.
struct Ancestry {
    Mark mark;
    std::shared_ptr<const Ancestry> parent;
};

struct Pending {
    std::string name;
    Mark mark;
};

struct Frame {
    FileDescriptor fd; // closed while over the cap
    std::size_t nameOffset = 0; // where its name starts in the walk's path
    std::size_t pathLength = 0;
    Mark mark;
    std::size_t depth = 0;
    std::vector<Pending> pending;
    std::size_t next = 0;
    std::shared_ptr<const Ancestry> ancestry; // made when a subfolder is handed to another thread
    // Opened by name after it was listed: whether it is still the folder listed is told while it is
    // read. One that is not is neither read nor left.
    bool unconfirmed = false;
    bool replaced = false;
    // A copy of a folder listed by another task, holding a share of its subfolders: not left here.
    bool borrowed = false;
};

// What every thread of one walk shares.
struct Walk {
    Walk(const WalkOptions& o, WalkVisitor& v) : options(o), visitor(v) {}

    const WalkOptions& options;
    WalkVisitor& visitor;
    bool parallel = false;
    std::atomic<std::size_t> openFolders{0};
    std::atomic<bool> stopped{false};
    std::atomic<std::size_t> outstanding{0};
    std::mutex mutex; // guards joining visitors, `failure` and the wake-up below
    std::condition_variable finished;
    std::exception_ptr failure;

    bool stopRequested() const
    {
        return stopped.load(std::memory_order_relaxed) || options.stop.stop_requested();
    }

    void record(std::exception_ptr error)
    {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = std::move(error);
        stopped = true;
    }

    // Called by the thread that found work left when a stop was asked for.
    bool stopHere()
    {
        if (!stopRequested())
            return false;
        stopped = true;
        return true;
    }
};

bool isLink(const std::expected<FileDescriptor, SystemCallError>& opened)
{
    return !opened && opened.error().error == ELOOP;
}

// One thread's depth-first walk below one folder, keeping the path of the folder it is in as one text.
class Task {
public:
    struct Job;

    Task(Walk& walk, WalkVisitor& visitor, std::shared_ptr<const Ancestry> above)
        : walk_(walk), visitor_(visitor), above_(std::move(above))
    {
    }

    // Walks the folder `fd`, or, given a share of its subfolders, only those.
    void run(FileDescriptor fd, std::string path, Mark mark, std::size_t depth, bool unconfirmed = false,
             std::vector<Pending> share = {})
    {
        path_ = std::move(path);
        Frame frame;
        frame.fd = std::move(fd);
        // A subfolder handed over from another task still has its name; the walk's root has none.
        const std::size_t slash = path_.rfind('/');
        frame.nameOffset = depth > 0 && slash != std::string::npos ? slash + 1 : path_.size();
        frame.pathLength = path_.size();
        frame.mark = mark;
        frame.depth = depth;
        frame.unconfirmed = unconfirmed;
        frame.borrowed = !share.empty();
        frame.pending = std::move(share);
        push(std::move(frame));
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next == top.pending.size()) {
                pop();
                continue;
            }
            if (walk_.stopHere())
                break;
            if (walk_.parallel && shareWaiting(stack_.size()))
                continue;
            Pending pending = takeNext(top);
            enter(pending);
        }
        while (!stack_.empty())
            release(stack_.back()), stack_.pop_back();
    }

private:
    std::filesystem::path currentPath() const { return std::filesystem::path(path_); }

    void appendName(std::string_view name)
    {
        if (path_.empty() || path_.back() != '/')
            path_ += '/';
        path_ += name;
    }

    // Opens a listed subfolder, at `path`; that it is the folder listed is confirmed when it is read.
    std::expected<FileDescriptor, SystemCallError> openChild(int parent, const Pending& pending, std::string_view path)
    {
        if (walk_.options.faults.openFolder)
            if (const int error = walk_.options.faults.openFolder(std::filesystem::path(path)); error != 0)
                return std::unexpected(SystemCallError{"openat", error});
        // Without a descriptor, the folder is as it was inspected when listed.
        if (walk_.options.reader)
            return FileDescriptor();
        return openFolderAt(parent, pending.name.c_str(), FollowLinks::no);
    }

    // Opens a listed subfolder and reports a failure; a folder replaced by a link since it was listed is
    // not followed, and not counted.
    std::optional<FileDescriptor> openReporting(int parent, const Pending& pending, std::string_view path)
    {
        auto opened = openChild(parent, pending, path);
        if (opened)
            return std::move(*opened);
        if (!isLink(opened))
            visitor_.fail(path, opened.error());
        return std::nullopt;
    }

    void enter(const Pending& pending)
    {
        const std::size_t parentLength = path_.size();
        appendName(pending.name);
        auto opened = openReporting(stack_.back().fd.get(), pending, path_);
        if (!opened) {
            path_.resize(parentLength);
            return;
        }
        Frame frame;
        frame.fd = std::move(*opened);
        frame.nameOffset = path_.size() - pending.name.size();
        frame.pathLength = path_.size();
        frame.mark = pending.mark;
        frame.depth = stack_.back().depth + 1;
        frame.unconfirmed = !walk_.options.reader;
        push(std::move(frame));
    }

    static Pending takeNext(Frame& frame)
    {
        Pending pending = std::move(frame.pending[frame.next++]);
        if (frame.next == frame.pending.size()) {
            frame.pending.clear();
            frame.pending.shrink_to_fit();
            frame.next = 0;
        }
        return pending;
    }

    bool canHandOver() const
    {
        return walk_.options.pool->isHungry()
            && walk_.openFolders.load(std::memory_order_relaxed) * 2 < walk_.options.maxOpenFolders;
    }

    // While threads wait, hands them the subfolders found highest up among the first `frames` folders of
    // the stack: the largest pieces of work left, so a thread given one is busy for long. The last piece
    // of work this task has stays here. Whether any was handed over.
    bool shareWaiting(std::size_t frames)
    {
        bool shared = false;
        while (canHandOver()) {
            std::size_t waiting = 0;
            std::optional<std::size_t> lowest;
            for (std::size_t i = 0; i < frames; ++i) {
                const Frame& frame = stack_[i];
                if (frame.next == frame.pending.size() || frame.replaced)
                    continue;
                waiting += frame.pending.size() - frame.next;
                if (!lowest && frame.fd.isOpen())
                    lowest = i;
            }
            if (!lowest || (frames == stack_.size() && waiting < 2))
                return shared;
            handOver(*lowest);
            shared = true;
        }
        return shared;
    }

    void handOver(std::size_t index)
    {
        Frame& frame = stack_[index];
        // Many small subfolders go in shares of half of those left, so that a thread given work is not
        // idle again after one small folder; a share is halved again when more threads wait.
        const std::size_t left = frame.pending.size() - frame.next;
        if (left >= 4)
            if (const int copy = ::fcntl(frame.fd.get(), F_DUPFD_CLOEXEC, 0); copy >= 0) {
                const auto from = frame.pending.end() - std::ptrdiff_t(left / 2);
                std::vector<Pending> share(std::make_move_iterator(from), std::make_move_iterator(frame.pending.end()));
                frame.pending.erase(from, frame.pending.end());
                submit(std::make_shared<Job>(Job{&walk_, FileDescriptor(copy), path_.substr(0, frame.pathLength),
                                                 frame.mark, frame.depth, ancestryOf(index), std::move(share)}));
                return;
            }
        const Pending pending = takeNext(frame);
        std::string path = path_.substr(0, frame.pathLength);
        if (path.empty() || path.back() != '/')
            path += '/';
        path += pending.name;
        auto opened = openReporting(frame.fd.get(), pending, path);
        if (!opened)
            return;
        submit(std::make_shared<Job>(Job{&walk_, std::move(*opened), std::move(path), pending.mark, frame.depth + 1,
                                         ancestryOf(index), {}}));
    }

    void submit(std::shared_ptr<Job> job)
    {
        walk_.openFolders.fetch_add(1, std::memory_order_relaxed);
        walk_.outstanding.fetch_add(1);
        walk_.options.pool->submit({&walk_, [job = std::move(job)] { job->run(); }});
    }

public:
    // A subfolder handed to another thread: walked there with a visitor of its own, joined at the end.
    struct Job {
        Walk* walk;
        FileDescriptor fd;
        std::string path;
        Mark mark;
        std::size_t depth;
        std::shared_ptr<const Ancestry> above;
        std::vector<Pending> share; // when not empty, only these subfolders of the folder are walked

        void run()
        {
            Walk& w = *walk;
            try {
                if (!w.stopHere()) {
                    std::unique_ptr<WalkVisitor> visitor = w.visitor.fork();
                    Task task(w, *visitor, above);
                    w.openFolders.fetch_sub(1, std::memory_order_relaxed); // the task counts it again
                    const bool shared = !share.empty();
                    task.run(std::move(fd), std::move(path), mark, depth, !shared, std::move(share));
                    std::lock_guard lock(w.mutex);
                    w.visitor.join(*visitor);
                } else {
                    w.openFolders.fetch_sub(1, std::memory_order_relaxed);
                }
            } catch (...) {
                w.record(std::current_exception());
            }
            fd.reset();
            // Under the lock: the caller returns (and the walk goes) only once the last one is out.
            std::lock_guard lock(w.mutex);
            if (--w.outstanding == 0)
                w.finished.notify_all();
        }
    };

private:
    // The folders from the task's first down to the one at `index`, shared with the tasks below them.
    std::shared_ptr<const Ancestry> ancestryOf(std::size_t index)
    {
        std::size_t first = index + 1;
        while (first > 0 && !stack_[first - 1].ancestry)
            --first;
        for (std::size_t i = first; i <= index; ++i)
            stack_[i].ancestry = std::make_shared<const Ancestry>(
                Ancestry{stack_[i].mark, i == 0 ? above_ : stack_[i - 1].ancestry});
        return stack_[index].ancestry;
    }

    bool isAncestor(const Mark& mark) const
    {
        for (const Frame& frame : stack_)
            if (frame.mark.sameFolder(mark))
                return true;
        for (const Ancestry* up = above_.get(); up; up = up->parent.get())
            if (up->mark.sameFolder(mark))
                return true;
        return false;
    }

    // Lists the folder on top unless the visitor, told it is open, says not to.
    void listIfWanted(Frame& frame)
    {
        const WalkFolder folder{frame.fd.get(), -1,
                                std::string_view(path_).substr(frame.nameOffset, frame.pathLength - frame.nameOffset),
                                std::string_view(path_).substr(0, frame.pathLength), frame.depth};
        if (visitor_.opened(folder) == WalkAction::enter)
            list(frame);
    }

    void push(Frame frame)
    {
        const bool listed = frame.borrowed;
        stack_.push_back(std::move(frame));
        if (walk_.options.reader) {
            if (!listed)
                listIfWanted(stack_.back());
            return;
        }
        const std::size_t open = walk_.openFolders.fetch_add(1, std::memory_order_relaxed) + 1;
        if (open > walk_.options.maxOpenFolders && closedUpTo_ + 1 < stack_.size()) {
            // The task's first folder stays open: it is where closed ones are found again from.
            stack_[closedUpTo_].fd.reset();
            walk_.openFolders.fetch_sub(1, std::memory_order_relaxed);
            ++closedUpTo_;
        }
        if (!listed)
            listIfWanted(stack_.back());
    }

    void release(Frame& frame)
    {
        if (frame.fd.isOpen()) {
            frame.fd.reset();
            walk_.openFolders.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    void pop()
    {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        if (parent && !walk_.options.reader && !parent->fd.isOpen() && reopen(stack_.size() - 1, done.fd.get()))
            closedUpTo_ = stack_.size() - 1;
        const std::string_view name = parent ? std::string_view(path_).substr(done.nameOffset) : std::string_view();
        if (!done.replaced && !done.borrowed)
            visitor_.leave(WalkFolder{done.fd.get(), parent ? parent->fd.get() : -1, name, path_, done.depth});
        release(done);
        if (parent)
            path_.resize(parent->pathLength);
    }

    // Finds a closed folder again: through ".." of its child, else name by name from the task's first
    // folder. One moved or replaced meanwhile is not entered again and counts as unread.
    bool reopen(std::size_t index, int childFd)
    {
        Frame& frame = stack_[index];
        FileDescriptor fd;
        if (childFd >= 0)
            if (auto up = openFolderAt(childFd, ".."); up && hasMark(up->get(), frame.mark))
                fd = std::move(*up);
        if (!fd.isOpen()) {
            FileDescriptor current;
            bool found = true;
            for (std::size_t i = 1; i <= index; ++i) {
                const Frame& step = stack_[i];
                const std::string name = path_.substr(step.nameOffset, step.pathLength - step.nameOffset);
                auto next = openFolderAt(i == 1 ? stack_[0].fd.get() : current.get(), name.c_str());
                if (!next || !hasMark(next->get(), step.mark)) {
                    found = false;
                    break;
                }
                current = std::move(*next);
            }
            if (found)
                fd = std::move(current);
        }
        if (!fd.isOpen()) {
            const std::string_view path = std::string_view(path_).substr(0, frame.pathLength);
            visitor_.fail(path, SystemCallError{"openat", ESTALE});
            frame.pending.clear();
            frame.next = 0;
            return false;
        }
        frame.fd = std::move(fd);
        walk_.openFolders.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    static bool hasMark(int fd, const Mark& mark)
    {
        const auto status = statusAt(fd, "");
        return status && Mark::of(*status).sameFolder(mark);
    }

    void list(Frame& frame)
    {
        FileStatus parent;
        parent.stat.st_dev = frame.mark.device;
        parent.stat.st_ino = frame.mark.inode;
        parent.mountID = frame.mark.mountID;
        std::uint64_t seen = 0;
        if (const WalkReader* reader = walk_.options.reader) {
            const auto names = reader->list(currentPath());
            if (!names)
                visitor_.fail(path_, names.error());
            else
                for (const std::string& name : *names) {
                    if (walk_.stopHere())
                        break;
                    ++seen;
                    appendName(name);
                    visitEntry(frame, -1, name, reader->inspect(currentPath()), parent);
                }
        } else {
            DirectoryStream stream(frame.fd.get());
            const int folder = frame.fd.get();
            for (;;) {
                auto next = stream.next();
                if (!next) {
                    if (frame.unconfirmed && !confirm(frame, stream))
                        break;
                    path_.resize(frame.pathLength);
                    visitor_.fail(path_, next.error());
                    break;
                }
                if (frame.unconfirmed && !confirm(frame, stream))
                    break;
                if (!*next || walk_.stopHere())
                    break;
                // A long listing keeps the subfolders waiting below from threads that have nothing to do.
                if (++seen % 64 == 0 && walk_.parallel)
                    shareWaiting(stack_.size() - 1);
                const std::string_view name = (*next)->name;
                const unsigned char type = (*next)->type;
                if (walk_.options.foldersOnly && type != DT_UNKNOWN) {
                    if (type == DT_DIR)
                        visitListedFolder(frame, folder, name, parent);
                    else
                        visitor_.listed(name, type, (*next)->inode);
                    continue;
                }
                appendName(name);
                visitEntry(frame, folder, name, entryStatus(folder, **next, parent), parent);
            }
        }
        if (walk_.options.lastFoundFirst)
            std::reverse(frame.pending.begin(), frame.pending.end());
        if (walk_.options.pool)
            walk_.options.pool->noteFolderRead();
    }

    // The listed entry's status, the one read already when the listing shows that same entry (a mount's
    // root is listed with the inode it covers, and lies on another device, so it is always read).
    std::expected<FileStatus, SystemCallError> entryStatus(int folder, const DirectoryEntry& listed,
                                                           const FileStatus& parent) const
    {
        if (walk_.options.knownStatuses && listed.type != DT_UNKNOWN)
            if (const FileStatus* known = walk_.options.knownStatuses(path_))
                if (known->stat.st_ino == listed.inode && known->stat.st_dev == parent.stat.st_dev
                    && IFTODT(known->stat.st_mode) == listed.type)
                    return *known;
        return statusAt(folder, listed.name.data());
    }

    // Whether a folder opened by name is the one listed under it: the inode its "." gives, else (a
    // file system whose "." says something else, or gives none first) its status. One swapped for
    // another since it was listed is not the folder that was checked: reported, and not read.
    bool confirm(Frame& frame, const DirectoryStream& stream)
    {
        frame.unconfirmed = false;
        if (stream.folderInode() == std::optional<std::uint64_t>(frame.mark.inode))
            return true;
        const auto status = statusAt(frame.fd.get(), "");
        if (status && Mark::of(*status).sameFolder(frame.mark))
            return true;
        frame.replaced = true;
        frame.pending.clear();
        path_.resize(frame.pathLength);
        visitor_.fail(path_, status ? SystemCallError{"openat", ESTALE} : status.error());
        return false;
    }

    std::expected<FileStatus, SystemCallError> withFaults(std::expected<FileStatus, SystemCallError> status) const
    {
        if (status && walk_.options.faults.statEntry)
            if (const int error = walk_.options.faults.statEntry(currentPath(), status->stat); error != 0)
                return std::unexpected(SystemCallError{"statx", error});
        return status;
    }

    // One entry of the folder on top, its name already appended to the walk's path.
    void visitEntry(Frame& frame, int folder, std::string_view name, std::expected<FileStatus, SystemCallError> status,
                    const FileStatus& parent)
    {
        status = withFaults(std::move(status));
        if (!status) {
            visitor_.failEntry(path_, status.error());
            path_.resize(frame.pathLength);
            return;
        }
        const bool isFolder = status->isDirectory();
        if (!isFolder && walk_.options.foldersOnly) {
            visitor_.listed(name, IFTODT(status->stat.st_mode), status->stat.st_ino);
            path_.resize(frame.pathLength);
            return;
        }
        const bool otherMount = isFolder && status->onOtherMountThan(parent);
        const WalkEntry entry{folder, name, path_, *status, frame.depth + 1, otherMount};
        const WalkAction action = visitor_.visit(entry);
        path_.resize(frame.pathLength);
        if (isFolder && action == WalkAction::enter)
            queue(frame, name, *status, otherMount);
    }

    // A folder the listing names as one, reported with that type alone; its status is read only to
    // enter it.
    void visitListedFolder(Frame& frame, int folder, std::string_view name, const FileStatus& parent)
    {
        appendName(name);
        FileStatus listed;
        listed.stat.st_mode = S_IFDIR;
        const WalkEntry entry{folder, name, path_, listed, frame.depth + 1, false};
        if (visitor_.visit(entry) != WalkAction::enter) {
            path_.resize(frame.pathLength);
            return;
        }
        const auto status = withFaults(statusAt(folder, name.data()));
        if (!status)
            visitor_.failEntry(path_, status.error());
        else if (status->isDirectory())
            visitor_.entering(path_, *status);
        path_.resize(frame.pathLength);
        // Replaced by something else since it was listed: not entered.
        if (status && status->isDirectory())
            queue(frame, name, *status, status->onOtherMountThan(parent));
    }

    void queue(Frame& frame, std::string_view name, const FileStatus& status, bool otherMount)
    {
        if (otherMount && !walk_.options.crossMounts)
            return;
        const Mark mark = Mark::of(status);
        // A bind mount can lead back to a folder above: its contents are being walked already.
        if (isAncestor(mark))
            return;
        frame.pending.push_back({std::string(name), mark});
    }

    Walk& walk_;
    WalkVisitor& visitor_;
    std::shared_ptr<const Ancestry> above_;
    std::string path_;
    std::vector<Frame> stack_;
    std::size_t closedUpTo_ = 1; // frames [1, closedUpTo_) are closed
};

// `confirmRoot`: the status was read before the root was opened; whether the folder opened is that one
// is told from its listing, as for a subfolder.
WalkEnd walkFrom(FileDescriptor root, const std::filesystem::path& rootPath, const FileStatus& status,
                 WalkVisitor& visitor, const WalkOptions& options, bool confirmRoot = false)
{
    Walk walk(options, visitor);
    walk.parallel = options.pool != nullptr && options.reader == nullptr && visitor.fork() != nullptr;
    try {
        // Walking in parallel, the caller's visitor only takes in what the threads counted.
        std::unique_ptr<WalkVisitor> own = walk.parallel ? visitor.fork() : nullptr;
        Task task(walk, own ? *own : visitor, nullptr);
        task.run(std::move(root), rootPath.native(), Mark::of(status), 0, confirmRoot && !options.reader);
        if (own) {
            std::lock_guard lock(walk.mutex);
            visitor.join(*own);
        }
    } catch (...) {
        walk.record(std::current_exception());
    }
    // Subfolders handed over are waited for, helping with those still queued.
    for (;;) {
        {
            std::unique_lock lock(walk.mutex);
            if (walk.outstanding == 0)
                break;
        }
        if (options.pool && options.pool->runOneOf(&walk))
            continue;
        std::unique_lock lock(walk.mutex);
        walk.finished.wait_for(lock, std::chrono::milliseconds(2), [&] { return walk.outstanding == 0; });
    }
    if (walk.failure)
        std::rethrow_exception(walk.failure);
    return walk.stopped ? WalkEnd::stopped : WalkEnd::complete;
}

} // namespace

WalkEnd walkTree(FileDescriptor root, const std::filesystem::path& rootPath, WalkVisitor& visitor,
                 const WalkOptions& options)
{
    if (options.reader)
        return walkTree(rootPath, FollowLinks::no, visitor, options);
    const auto status = statusAt(root.get(), "");
    if (!status) {
        visitor.fail(rootPath.native(), status.error());
        return WalkEnd::complete;
    }
    return walkFrom(std::move(root), rootPath, *status, visitor, options);
}

namespace {

// Opens the root of a walk by path; a failure is reported to the visitor.
std::optional<FileDescriptor> openRoot(const std::filesystem::path& root, FollowLinks followRoot, WalkVisitor& visitor,
                                       const WalkOptions& options)
{
    if (options.faults.openFolder)
        if (const int error = options.faults.openFolder(root); error != 0) {
            visitor.fail(root.native(), SystemCallError{"openat", error});
            return std::nullopt;
        }
    auto fd = openFolderAt(AT_FDCWD, root.c_str(), followRoot);
    if (!fd) {
        visitor.fail(root.native(), fd.error());
        return std::nullopt;
    }
    return std::move(*fd);
}

} // namespace

WalkEnd walkTree(const std::filesystem::path& root, FollowLinks followRoot, WalkVisitor& visitor,
                 const WalkOptions& options)
{
    if (options.reader) {
        if (options.faults.openFolder)
            if (const int error = options.faults.openFolder(root); error != 0) {
                visitor.fail(root.native(), SystemCallError{"openat", error});
                return WalkEnd::complete;
            }
        const auto status = options.reader->inspect(root);
        if (!status) {
            visitor.fail(root.native(), status.error());
            return WalkEnd::complete;
        }
        return walkFrom(FileDescriptor(), root, *status, visitor, options);
    }
    auto fd = openRoot(root, followRoot, visitor, options);
    if (!fd)
        return WalkEnd::complete;
    return walkTree(std::move(*fd), root, visitor, options);
}

WalkEnd walkTree(const std::filesystem::path& root, FollowLinks followRoot, const FileStatus& expected,
                 WalkVisitor& visitor, const WalkOptions& options)
{
    if (options.reader)
        return walkTree(root, followRoot, visitor, options);
    auto fd = openRoot(root, followRoot, visitor, options);
    if (!fd)
        return WalkEnd::complete;
    return walkFrom(std::move(*fd), root, expected, visitor, options, true);
}

} // namespace sorvaline
