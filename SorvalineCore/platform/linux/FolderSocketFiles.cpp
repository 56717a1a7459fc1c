/*
 * Collects the inodes of socket files in a folder tree from its listings. walkWhole drives the
 * visitor and its forks, whose separate sets are merged in join.
 */
#include "platform/linux/FolderSocketFiles.h"

#include "platform/linux/FolderWalk.h"

#include <dirent.h>

namespace sorvaline::inuse {

namespace {

class SocketInodes : public FolderWalk {
public:
    using FolderWalk::FolderWalk;

    void listed(std::string_view name, unsigned char type, std::uint64_t inode) override
    {
        // The base class counts the entry towards the walk's limit.
        FolderWalk::listed(name, type, inode);
        // Some file systems report no type, so such an entry may be a socket. The cast keeps the
        // low 32 bits: inode 4294967301 is stored as 5.
        if (type == DT_SOCK || type == DT_UNKNOWN)
            inodes_.insert(static_cast<std::uint32_t>(inode));
    }

    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<SocketInodes>(shared_); }
    void join(WalkVisitor& other) override
    {
        FolderWalk::join(other);
        inodes_.merge(static_cast<SocketInodes&>(other).inodes_);
    }

    std::set<std::uint32_t> inodes_;
};

} // namespace

std::optional<std::set<std::uint32_t>> socketFileInodes(const std::string& real)
{
    FolderWalkShared shared;
    SocketInodes visitor(shared);
    if (!walkWhole(real, shared, visitor))
        return std::nullopt;
    return std::move(visitor.inodes_);
}

} // namespace sorvaline::inuse
