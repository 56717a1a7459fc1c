#include "sources/ProjectWalk.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "scan/ScanContext.h"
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

// What one thread of the walk saw, by paths relative to the root ("" is the root itself): the folders
// it chose to enter, the artifact and ".git"-file folders inside the folders it listed, and the folders
// that failed. A folder is listed by one thread, but may have been entered by another, so the pieces
// are put together only when the walk has ended.
struct Findings {
    struct Child {
        std::string parent;
        std::string name;
    };
    std::vector<std::pair<std::string, bool>> entered; // with whether its ".git" is a folder
    std::vector<Child> artifacts;
    std::vector<Child> gitFiles;
    std::vector<std::string> failed;

    void take(Findings&& other)
    {
        const auto append = [](auto& into, auto& from) {
            into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        };
        append(entered, other.entered);
        append(artifacts, other.artifacts);
        append(gitFiles, other.gitFiles);
        append(failed, other.failed);
    }
};

class Visitor final : public WalkVisitor {
public:
    // `depth`: the root's own level; its entries lie one level deeper.
    Visitor(std::string root, int depth)
        : root_(std::move(root)), prefix_(root_.ends_with('/') ? root_.size() : root_.size() + 1), depth_(depth)
    {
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
        const std::size_t level = std::size_t(depth_) + entry.depth;
        // Artifacts directly in the home folder never make it a project.
        if (artifact && level > 1)
            found_.artifacts.push_back({parentOf(entry), name});
        if (hidden || artifact || ProjectWalk::skippedNames().contains(name) || level > deepestLevel)
            return WalkAction::skip;
        switch (gitEntryAt(entry.folder, name + "/.git")) {
        case GitEntry::file:
            found_.gitFiles.push_back({parentOf(entry), name});
            return WalkAction::skip;
        case GitEntry::directory:
            found_.entered.emplace_back(relative(entry.path), true);
            return WalkAction::enter;
        case GitEntry::other:
            found_.entered.emplace_back(relative(entry.path), false);
            return WalkAction::enter;
        }
        return WalkAction::skip;
    }

    void fail(std::string_view path, const SystemCallError& error) override
    {
        // A folder that vanished lists as empty; an entry whose status is unreadable is simply not a folder.
        if (error.isMissing())
            return;
        if (path == root_)
            found_.failed.emplace_back();
        else if (path.size() > prefix_)
            found_.failed.push_back(relative(path));
    }

    // An entry whose status cannot be read is no folder to enter; the walk goes on without it.
    void failEntry(std::string_view, const SystemCallError&) override {}

    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<Visitor>(root_, depth_); }
    void join(WalkVisitor& other) override { found_.take(std::move(static_cast<Visitor&>(other).found_)); }

    Findings& findings() { return found_; }

private:
    // A path the walk reported below the root, without the root.
    std::string relative(std::string_view path) const { return std::string(path.substr(prefix_)); }

    // The root's entries belong to the root however its path was spelled.
    std::string parentOf(const WalkEntry& entry) const
    {
        if (entry.depth == 1)
            return {};
        return relative(entry.path.substr(0, entry.path.size() - entry.name.size() - 1));
    }

    std::string root_;
    std::size_t prefix_ = 0;
    int depth_ = 0;
    Findings found_;
};

// The folders entered, as a tree whose every folder holds what was found in it.
void build(Findings& found, Node& root)
{
    std::map<std::string, Node*, std::less<>> nodes{{std::string(), &root}};
    const auto nodeAt = [&](std::string_view path) -> Node* {
        const auto it = nodes.find(path);
        return it == nodes.end() ? nullptr : it->second;
    };
    // A folder's path sorts before the paths below it, so every parent is in place before its children.
    std::sort(found.entered.begin(), found.entered.end());
    for (auto& [path, repository] : found.entered) {
        const std::size_t slash = path.rfind('/');
        Node* parent = nodeAt(slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash));
        if (!parent)
            continue;
        auto node = std::make_unique<Node>();
        node->isRepository = repository;
        nodes[path] = node.get();
        parent->children[path.substr(slash == std::string::npos ? 0 : slash + 1)] = std::move(node);
    }
    for (auto& [parent, name] : found.artifacts)
        if (Node* node = nodeAt(parent))
            node->artifactNames.insert(std::move(name));
    for (auto& [parent, name] : found.gitFiles)
        if (Node* node = nodeAt(parent))
            node->gitFileChildren.push_back(std::move(name));
    for (const std::string& path : found.failed)
        if (Node* node = nodeAt(path))
            node->failed = true;
}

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

Result walk(const std::filesystem::path& folder, int depth, std::stop_token stop, WalkPool* pool)
{
    if (gitEntryAt(AT_FDCWD, (folder / ".git").string()) == GitEntry::file) {
        if (depth > 0)
            return Result{{}, {folder}, false};
        return {};
    }
    Node root;
    root.isRepository = gitEntryAt(AT_FDCWD, (folder / ".git").string()) == GitEntry::directory;
    Visitor visitor(folder.native(), std::max(depth, 0));
    WalkOptions options;
    options.crossMounts = true;
    options.stop = stop;
    options.pool = pool;
    options.foldersOnly = true;
    // Tests refuse folders through the measuring seam; the walk honours it too.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        options.faults.openFolder = faults->openDirectory;
    walkTree(folder, FollowLinks::yes, visitor, options);
    build(visitor.findings(), root);

    Result result;
    assemble(root, folder, result);
    return result;
}

Result walkHome(const ScanContext& context)
{
    const auto walkIt = [&context] { return walk(context.home, 0, context.stopToken, context.pool); };
    if (!context.memo)
        return walkIt();
    return *context.memo->once<Result>("project walk of the home", walkIt);
}

} // namespace sorvaline::ProjectWalk
