/*
 * Takes a snapshot of a tree in two passes. The walk fills a map, keyed by native path, with the
 * node or error found at each location; a second pass with an explicit stack then puts the nodes
 * in depth-first order and stops at the first error. The error reported therefore depends on the
 * sorted names and not on the order in which the walk met them.
 */
#include "actions/ArchiveTreeNode.h"

#include "files/FileStatus.h"

#include "files/TreeWalker.h"
#include "model/FileURL.h"
#include "system/NameOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

namespace sorvaline {

namespace {

// The url serves only the error text; the node keeps the path it is given. The inode is zeroed on
// the text "." alone, so a top given another name keeps its real inode.
std::expected<ArchiveTreeNode, ArchiveError> nodeOf(const std::filesystem::path& url, const std::string& path,
                                                    const struct stat& st)
{
    const mode_t type = st.st_mode & S_IFMT;
    if (type != S_IFDIR && type != S_IFREG && type != S_IFLNK)
        return std::unexpected(ArchiveError(ArchiveError::Kind::unsupportedFile, pathText(url)));
    return ArchiveTreeNode{path,
                           std::uint16_t(type),
                           std::int64_t(st.st_size),
                           std::int64_t(st.st_mtim.tv_sec),
                           std::int64_t(st.st_mtim.tv_nsec),
                           path == "." ? 0 : std::uint64_t(st.st_ino)};
}

// What the walk found at one location, kept until the nodes are put in depth-first order.
struct Found {
    std::expected<ArchiveTreeNode, ArchiveError> node;
    // Still unset for a folder after the walk means its listing failed or never ended, which
    // snapshot reports as sourceUnreadable.
    std::optional<std::vector<std::string>> names; // sorted, once a folder was listed in full
    std::vector<std::string> listing = {};         // while it is being listed
};

using FoundMap = std::unordered_map<std::string, Found>;

// Reads every entry in full from the walk's own status of it; a folder counts as listed once it is
// left without a failure.
class SnapshotVisitor final : public WalkVisitor {
public:
    SnapshotVisitor(FoundMap& found, std::string rootKey) : found_(found), rootKey_(std::move(rootKey)) {}

    WalkAction visit(const WalkEntry& entry) override
    {
        Found& parent = parentOf(entry.path, entry.name);
        parent.listing.emplace_back(entry.name);
        // The parent's node can be read without a check, since only folders with a node are
        // entered. Parent "./a" and name "b" give "./a/b".
        const std::string path = parent.node->path + "/" + std::string(entry.name);
        const std::filesystem::path location(entry.path);
        const Found& child = found_.insert_or_assign(location.native(), Found{nodeOf(location, path, entry.status.stat), std::nullopt})
                                 .first->second;
        // A refused type is stored as an error and skipped, so the walk goes on and the second
        // pass decides which error counts.
        return child.node && child.node->type == S_IFDIR ? WalkAction::enter : WalkAction::skip;
    }
    void failEntry(std::string_view path, const SystemCallError&) override
    {
        const std::filesystem::path location(path);
        const std::string name = location.filename().native();
        // The name is listed although the entry failed; otherwise the second pass would never
        // reach it and the snapshot would silently lack it.
        parentOf(path, name).listing.push_back(name);
        found_.insert_or_assign(location.native(),
                                Found{std::unexpected(ArchiveError(ArchiveError::Kind::sourceUnreadable, pathText(location))),
                                      std::nullopt});
    }
    // A failure is reported where the depth-first order reaches the folder.
    void fail(std::string_view path, const SystemCallError&) override { unread_.emplace(path); }
    void leave(const WalkFolder& folder) override
    {
        const std::string key(folder.path);
        if (unread_.contains(key))
            return;
        Found& done = found_.at(key);
        done.names = std::move(done.listing);
        // Sorting makes two snapshots of an unchanged folder equal whatever order its entries were
        // read in.
        sortNames(*done.names);
    }

private:
    // The folder an entry was listed in, by the entry's path.
    Found& parentOf(std::string_view path, std::string_view name)
    {
        // Cuts the name off the end: "/a/b/c" with "c" leaves "/a/b/", then "/a/b". A root key
        // that itself ends in a slash is kept whole, because the map holds it in that spelling.
        std::string key(path.substr(0, path.size() - name.size()));
        if (key != rootKey_ && key.size() > 1 && key.back() == '/')
            key.pop_back();
        return found_.at(key);
    }

    FoundMap& found_;
    std::string rootKey_;
    std::set<std::string, std::less<>> unread_;
};

} // namespace

std::expected<ArchiveTreeNode, ArchiveError> ArchiveTreeNode::read(const std::filesystem::path& url,
                                                                   const std::string& path)
{
    const auto status = statusOf(url, FollowLinks::no);
    if (!status)
        return std::unexpected(ArchiveError(ArchiveError::Kind::sourceUnreadable, pathText(url)));
    return nodeOf(url, path, status->stat);
}

std::expected<std::vector<ArchiveTreeNode>, ArchiveError> ArchiveTreeNode::snapshot(const std::filesystem::path& url,
                                                                                    const std::string& top)
{
    FoundMap found;
    // The top must be in the map before the walk, as parentOf looks it up for the first entries
    // and at() throws on a missing key.
    Found& first = found.emplace(url.native(), Found{read(url, top), std::nullopt}).first->second;
    if (!first.node)
        return std::unexpected(first.node.error());

    if (first.node->type == S_IFDIR) {
        SnapshotVisitor visitor(found, url.native());
        WalkOptions options;
        options.crossMounts = true;
        // Results come back only through the visitor. If the top is never left without a failure,
        // its names stay unset and the pass below reports it.
        walkTree(url, FollowLinks::no, visitor, options);
    }

    // Depth first, parent before children; the first problem in that order is the one reported.
    std::vector<ArchiveTreeNode> nodes;
    std::vector<std::filesystem::path> pending{url};
    while (!pending.empty()) {
        const std::filesystem::path location = std::move(pending.back());
        pending.pop_back();
        Found& entry = found.at(location.native());
        if (!entry.node)
            return std::unexpected(entry.node.error());
        const bool isFolder = entry.node->type == S_IFDIR;
        nodes.push_back(std::move(*entry.node));
        if (!isFolder)
            continue;
        if (!entry.names)
            return std::unexpected(ArchiveError(ArchiveError::Kind::sourceUnreadable, pathText(location)));
        // Pushed in reverse so the smallest name is popped first: for "a" and "b", all of "a"
        // comes out before "b". The joined path must spell the key the visitor stored.
        for (auto name = entry.names->rbegin(); name != entry.names->rend(); ++name)
            pending.push_back(location / *name);
    }
    return nodes;
}

} // namespace sorvaline
