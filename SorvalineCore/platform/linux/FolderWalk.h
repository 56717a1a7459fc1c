#pragma once
// A walk of a folder tree for the in-use check that reads each folder's entries and stats none, on a few
// threads, and tells whether it saw the whole tree as it was: every folder read, no more entries than a
// question may read, and no folder changed meanwhile.
#include "files/TreeWalker.h"
#include "platform/linux/MountSpaces.h"

#include <atomic>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

namespace sorvaline::inuse {

// What the threads of one walk share.
struct FolderWalkShared {
    int mountID = -1;
    // Whether a folder of another mount leaves the walk incomplete (what lies below its mount point is
    // not seen), rather than being passed over.
    bool otherMountsUnseen = false;
    std::atomic<std::size_t> entries = 0;
    std::stop_source stop;
};

// Entries are reported as the walker reports them with `foldersOnly`; a visitor that overrides `visit`,
// `listed` or `join` calls this class's too.
class FolderWalk : public WalkVisitor {
public:
    explicit FolderWalk(FolderWalkShared& shared) : shared_(shared) {}

    WalkAction visit(const WalkEntry&) override;
    WalkAction opened(const WalkFolder& folder) override;
    void listed(std::string_view, unsigned char, std::uint64_t) override;
    void fail(std::string_view, const SystemCallError&) override { complete_ = false; }
    void join(WalkVisitor& other) override;

protected:
    FolderWalkShared& shared_;

private:
    friend bool walkWhole(const std::string& real, FolderWalkShared& shared, FolderWalk& visitor);
    void counted();
    bool heldStill() const;

    std::size_t unshared_ = 0;
    bool complete_ = true;
    std::map<std::string, Located> folders_;
};

// Walks the folder `real` (a real path) on its mount: false when any part of it could not be read, a folder
// of it changed while it was read, it holds more entries than a question may read, or the walk was stopped.
bool walkWhole(const std::string& real, FolderWalkShared& shared, FolderWalk& visitor);

} // namespace sorvaline::inuse
