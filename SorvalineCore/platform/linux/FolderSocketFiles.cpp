#include "platform/linux/FolderSocketFiles.h"

#include "files/TreeWalker.h"
#include "files/WalkPool.h"
#include "platform/linux/MountSpaces.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <stop_token>

namespace sorvaline::inuse {

namespace {

constexpr std::size_t readers = 4;
// Past this many entries the walk costs more than the question may: the file stays unplaced.
constexpr std::size_t mostEntries = 2'000'000;

// What the threads of one walk share.
struct Shared {
    int mountID = -1;
    std::atomic<std::size_t> entries = 0;
    std::stop_source stop;
};

class SocketInodes : public WalkVisitor {
public:
    explicit SocketInodes(Shared& shared) : shared_(shared) {}

    WalkAction visit(const WalkEntry&) override
    {
        counted();
        return WalkAction::enter;
    }

    // A folder is read as it is when opened; its change time, read again after the walk, tells whether an
    // entry came or went meanwhile (a file moved from a folder not yet read into one read already).
    WalkAction opened(const WalkFolder& folder) override
    {
        int error = 0;
        const auto facts = locate(folder.fd, "", AT_EMPTY_PATH, error);
        if (!facts) {
            complete_ = false;
            return WalkAction::skip;
        }
        // Another mount shows no file of this one's (its own folder is a region of its own).
        if (facts->mountID != shared_.mountID)
            return WalkAction::skip;
        folders_.emplace(std::string(folder.path), *facts);
        return WalkAction::enter;
    }

    void listed(std::string_view, unsigned char type, std::uint64_t inode) override
    {
        counted();
        if (type == DT_SOCK || type == DT_UNKNOWN)
            inodes_.insert(static_cast<std::uint32_t>(inode));
    }

    void fail(std::string_view, const SystemCallError&) override { complete_ = false; }

    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<SocketInodes>(shared_); }
    void join(WalkVisitor& other) override
    {
        auto& done = static_cast<SocketInodes&>(other);
        complete_ = complete_ && done.complete_;
        folders_.merge(done.folders_);
        inodes_.merge(done.inodes_);
    }

    bool heldStill() const
    {
        for (const auto& [path, before] : folders_) {
            int error = 0;
            const auto now = locate(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, error);
            if (!now || now->identity != before.identity || now->changed != before.changed || now->mountID != before.mountID)
                return false;
        }
        return true;
    }

    // Told to the others in batches, so that the threads do not wait on one counter.
    void counted()
    {
        if (++unshared_ < 1024)
            return;
        if (shared_.entries.fetch_add(unshared_) + unshared_ > mostEntries)
            shared_.stop.request_stop();
        unshared_ = 0;
    }

    Shared& shared_;
    std::size_t unshared_ = 0;
    bool complete_ = true;
    std::map<std::string, Located> folders_;
    std::set<std::uint32_t> inodes_;
};

} // namespace

std::optional<std::set<std::uint32_t>> socketFileInodes(const std::string& real)
{
    int error = 0;
    const auto top = locate(AT_FDCWD, real.c_str(), AT_SYMLINK_NOFOLLOW, error);
    if (!top)
        return std::nullopt;
    Shared shared;
    shared.mountID = top->mountID;
    SocketInodes visitor(shared);
    // A folder of many entries is read on a few threads.
    WalkPool pool(WalkPool::Limits{readers, readers});
    WalkOptions options;
    options.pool = &pool;
    options.stop = shared.stop.get_token();
    options.foldersOnly = true;
    // Subvolumes of the same mount show devices of their own: mounts are told apart by their ids.
    options.crossMounts = true;
    if (walkTree(real, FollowLinks::no, visitor, options) != WalkEnd::complete || !visitor.complete_
        || !visitor.heldStill())
        return std::nullopt;
    return std::move(visitor.inodes_);
}

} // namespace sorvaline::inuse
