#include "sources/ProjectWalk.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "system/MeasureFaults.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <memory>

namespace sorvaline::ProjectWalk {

namespace {

constexpr std::size_t deepestLevel = 3;

// What one entered folder showed: its artifact folders, the folders walked below it, its own failure.
struct Node {
    bool isRepository = false;
    bool failed = false;
    std::set<std::string, std::less<>> artifactNames;
    std::map<std::string, std::unique_ptr<Node>> children; // by name, code point order
    std::vector<std::string> gitFileChildren;
};

enum class GitEntry { file, directory, other };

// The kind of "<folder>/.git" without following a final link; unreadable counts as nothing there.
GitEntry gitEntryAt(int folder, const std::string& relative)
{
    const auto status = statusAt(folder, relative.c_str(), FollowLinks::no);
    if (!status)
        return GitEntry::other;
    if (S_ISDIR(status->stat.st_mode))
        return GitEntry::directory;
    if (S_ISLNK(status->stat.st_mode))
        return GitEntry::other;
    return GitEntry::file;
}

class Visitor final : public WalkVisitor {
public:
    // `depth`: the root's own level; its entries lie one level deeper.
    Visitor(const std::filesystem::path& root, int depth, Node& rootNode) : depth_(depth), root_(rootNode)
    {
        nodes_[root.native()] = &rootNode;
    }

    WalkAction visit(const WalkEntry& entry) override
    {
        if (!entry.status.isDirectory())
            return WalkAction::skip;
        const std::string name(entry.name);
        const bool hidden = name.starts_with('.');
        const bool artifact = ArtifactKind::folderNames().contains(name);
        if (hidden && !artifact)
            return WalkAction::skip;
        Node* found = parentOf(entry);
        if (!found)
            return WalkAction::skip;
        Node& parent = *found;
        const std::size_t level = std::size_t(depth_) + entry.depth;
        // Artifacts directly in the home folder never make it a project.
        if (artifact && level > 1)
            parent.artifactNames.insert(name);
        if (hidden || artifact || ProjectWalk::skippedNames().contains(name) || level > deepestLevel)
            return WalkAction::skip;
        switch (gitEntryAt(entry.folder, name + "/.git")) {
        case GitEntry::file:
            parent.gitFileChildren.push_back(name);
            return WalkAction::skip;
        case GitEntry::directory:
            return enter(parent, name, entry, true);
        case GitEntry::other:
            return enter(parent, name, entry, false);
        }
        return WalkAction::skip;
    }

    void fail(std::string_view path, const SystemCallError& error) override
    {
        // A folder that vanished lists as empty; an entry whose status is unreadable is simply not a folder.
        if (error.isMissing())
            return;
        if (const auto it = nodes_.find(std::string(path)); it != nodes_.end())
            it->second->failed = true;
    }

private:
    WalkAction enter(Node& parent, const std::string& name, const WalkEntry& entry, bool repository)
    {
        auto node = std::make_unique<Node>();
        node->isRepository = repository;
        nodes_[std::string(entry.path)] = node.get();
        parent.children[name] = std::move(node);
        return WalkAction::enter;
    }

    // The root's entries belong to the root however its path was spelled.
    Node* parentOf(const WalkEntry& entry) const
    {
        if (entry.depth == 1)
            return &root_;
        const auto it = nodes_.find(std::string(entry.path.substr(0, entry.path.size() - entry.name.size() - 1)));
        return it == nodes_.end() ? nullptr : it->second;
    }

    int depth_ = 0;
    Node& root_;
    std::map<std::string, Node*> nodes_;
};

void assemble(const Node& node, const std::filesystem::path& url, Result& result)
{
    if (node.failed) {
        result.failed = true;
        return;
    }
    if (!node.artifactNames.empty()) {
        Project project{url, node.isRepository, {}};
        for (const ArtifactKind& kind : ArtifactKind::all())
            if (node.artifactNames.contains(kind.name.toStdString()))
                project.artifacts.push_back(kind);
        result.projects.push_back(std::move(project));
    }
    // Children in name order: walked folders and ".git"-file folders interleave as the names fall.
    std::vector<std::string> names;
    for (const auto& [name, child] : node.children)
        names.push_back(name);
    names.insert(names.end(), node.gitFileChildren.begin(), node.gitFileChildren.end());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const auto it = node.children.find(name);
        if (it == node.children.end())
            result.gitFileDirectories.push_back(url / name);
        else
            assemble(*it->second, url / name, result);
    }
}

} // namespace

const std::set<std::string, std::less<>>& skippedNames()
{
    static const std::set<std::string, std::less<>> names{"Library"};
    return names;
}

Result walk(const std::filesystem::path& folder, int depth, std::stop_token stop)
{
    if (gitEntryAt(AT_FDCWD, (folder / ".git").string()) == GitEntry::file) {
        if (depth > 0)
            return Result{{}, {folder}, false};
        return {};
    }
    Node root;
    root.isRepository = gitEntryAt(AT_FDCWD, (folder / ".git").string()) == GitEntry::directory;
    Visitor visitor(folder, std::max(depth, 0), root);
    WalkOptions options;
    options.crossMounts = true;
    options.stop = stop;
    // Tests refuse folders through the measuring seam; the walk honours it too.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        options.faults.openFolder = faults->openDirectory;
    walkTree(folder, FollowLinks::yes, visitor, options);

    Result result;
    assemble(root, folder, result);
    return result;
}

} // namespace sorvaline::ProjectWalk
