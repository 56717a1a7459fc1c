#include "platform/linux/DetachedNames.h"

#include "files/FileDescriptor.h"
#include "files/FileStatus.h"
#include "platform/linux/FolderWalk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <ranges>

namespace sorvaline::inuse {

namespace {

using Components = std::vector<std::string>;

Components components(const std::string& path)
{
    Components parts;
    for (const auto part : std::views::split(path, '/'))
        if (!part.empty())
            parts.emplace_back(part.begin(), part.end());
    return parts;
}

std::string joined(Components::const_iterator from, Components::const_iterator to)
{
    std::string path;
    for (auto at = from; at != to; ++at)
        path += (path.empty() ? "" : "/") + *at;
    return path;
}

// Whether `path` leads, below the folder `at`, on its mount and through no link, to anything; true also when
// that cannot be told (a mount lies over part of it and may hide it). The kernel writes a file's path by the
// folders it lies in: a link on the way is no part of it.
bool present(int at, const std::string& path)
{
    errno = 0;
    const FileDescriptor found = openInside(at, path, O_PATH | O_NOFOLLOW | O_CLOEXEC,
                                            RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV);
    return found || (errno != ENOENT && errno != ENOTDIR && errno != ELOOP);
}

// Each folder below the asked one as a mount's root: whether a name leads from it to anything. A name of
// one component is settled by the listing itself.
class NamesBelow : public FolderWalk {
public:
    NamesBelow(FolderWalkShared& shared, const std::vector<Components>& names, std::atomic<bool>& found)
        : FolderWalk(shared), names_(names), found_(found)
    {
    }

    WalkAction visit(const WalkEntry& entry) override
    {
        const WalkAction action = FolderWalk::visit(entry);
        for (const auto& name : names_)
            if (name.front() == entry.name && (name.size() == 1 || present(entry.folder, joined(name.begin(), name.end()))))
                found();
        return action;
    }

    void listed(std::string_view name, unsigned char type, std::uint64_t inode) override
    {
        FolderWalk::listed(name, type, inode);
        // No other entry leads on.
        for (const auto& each : names_)
            if (each.size() == 1 && each.front() == name)
                found();
    }

    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<NamesBelow>(shared_, names_, found_); }

private:
    void found()
    {
        found_ = true;
        shared_.stop.request_stop();
    }

    const std::vector<Components>& names_;
    std::atomic<bool>& found_;
};

} // namespace

bool mayNameFileIn(const std::string& real, bool folder, const std::string& onFileSystem,
                   const std::vector<std::string>& names)
{
    const FileDescriptor asked(::open(real.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!asked)
        return true;
    // A file of several names may be named below any folder holding one of them.
    if (!folder) {
        const auto status = statusOf(real, FollowLinks::no);
        if (!status || status->stat.st_nlink != 1)
            return true;
    }
    const Components above = components(onFileSystem);
    std::vector<Components> below;
    for (const auto& name : names) {
        const Components parts = components(name);
        if (std::ranges::any_of(parts, [](const std::string& part) { return part == "." || part == ".."; }))
            return true;
        // From a folder above the asked one, or from the asked one itself: the name begins with the last
        // components of the asked path, and leads on from it.
        for (std::size_t matched = 0; matched <= std::min(parts.size(), above.size()); ++matched)
            if (std::equal(parts.begin(), parts.begin() + std::ptrdiff_t(matched), above.end() - std::ptrdiff_t(matched))
                && (matched == parts.size() || present(asked.get(), joined(parts.begin() + std::ptrdiff_t(matched), parts.end()))))
                return true;
        below.push_back(parts);
    }
    // Nothing lies inside a file.
    if (!folder)
        return false;
    FolderWalkShared shared;
    // A mount inside the asked folder hides what lies below its mount point.
    shared.otherMountsUnseen = true;
    std::atomic<bool> found = false;
    NamesBelow visitor(shared, below, found);
    return !walkWhole(real, shared, visitor) || found;
}

} // namespace sorvaline::inuse
