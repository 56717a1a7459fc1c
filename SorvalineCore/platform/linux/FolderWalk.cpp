#include "platform/linux/FolderWalk.h"

#include "files/WalkPool.h"

#include <fcntl.h>

namespace sorvaline::inuse {

namespace {

constexpr std::size_t readers = 4;
// Past this many entries the walk costs more than the question may.
constexpr std::size_t mostEntries = 2'000'000;

} // namespace

WalkAction FolderWalk::visit(const WalkEntry&)
{
    counted();
    return WalkAction::enter;
}

// A folder is read as it is when opened; its change time, read again after the walk, tells whether an
// entry came or went meanwhile (a file moved from a folder not yet read into one read already).
WalkAction FolderWalk::opened(const WalkFolder& folder)
{
    int error = 0;
    const auto facts = locate(folder.fd, "", AT_EMPTY_PATH, error);
    if (!facts) {
        complete_ = false;
        return WalkAction::skip;
    }
    // Another mount shows no file of this one's (its own folder is a region of its own).
    if (facts->mountID != shared_.mountID) {
        if (shared_.otherMountsUnseen)
            complete_ = false;
        return WalkAction::skip;
    }
    folders_.emplace(std::string(folder.path), *facts);
    return WalkAction::enter;
}

void FolderWalk::listed(std::string_view, unsigned char, std::uint64_t)
{
    counted();
}

void FolderWalk::join(WalkVisitor& other)
{
    auto& done = static_cast<FolderWalk&>(other);
    complete_ = complete_ && done.complete_;
    folders_.merge(done.folders_);
}

bool FolderWalk::heldStill() const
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
void FolderWalk::counted()
{
    if (++unshared_ < 1024)
        return;
    if (shared_.entries.fetch_add(unshared_) + unshared_ > mostEntries)
        shared_.stop.request_stop();
    unshared_ = 0;
}

bool walkWhole(const std::string& real, FolderWalkShared& shared, FolderWalk& visitor)
{
    int error = 0;
    const auto top = locate(AT_FDCWD, real.c_str(), AT_SYMLINK_NOFOLLOW, error);
    if (!top)
        return false;
    shared.mountID = top->mountID;
    // A folder of many entries is read on a few threads.
    WalkPool pool(WalkPool::Limits{readers, readers});
    WalkOptions options;
    options.pool = &pool;
    options.stop = shared.stop.get_token();
    options.foldersOnly = true;
    // Subvolumes of the same mount show devices of their own: mounts are told apart by their ids.
    options.crossMounts = true;
    return walkTree(real, FollowLinks::no, visitor, options) == WalkEnd::complete && visitor.complete_
        && visitor.heldStill();
}

} // namespace sorvaline::inuse
