#include "sources/HomeWalk.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "scan/ScanContext.h"
#include "system/MeasureFaults.h"
#include "system/NameOrder.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace sorvaline {

namespace {

// Both walks look at folders down to three levels below the home.
constexpr std::size_t deepestLevel = 3;
// The repository search lists folders down to two levels below the home.
constexpr std::size_t deepestListedForRepositories = 2;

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

// The kind of ".git" in the folder `name` of `folder`, read in that very folder: a link put in its place
// since the listing leads nowhere.
GitEntry gitEntryIn(int folder, const std::string& name)
{
    const auto child = openFolderAt(folder, name.c_str(), FollowLinks::no);
    return child ? gitEntryAt(child->get(), ".git") : GitEntry::other;
}

// What one thread of the walk saw, by paths relative to the root ("" is the root itself): the folders whose
// ".git" it looked at, the artifact folders inside the folders it listed, and the folders that failed. A
// folder is listed by one thread, but may have been found by another, so the pieces are put together only
// when the walk has ended.
struct Findings {
    struct Folder {
        std::string path;
        GitEntry git = GitEntry::other;
        bool buildOutput = false; // named as an artifact folder: never part of the projects' tree
    };
    struct Child {
        std::string parent;
        std::string name;
    };
    std::vector<Folder> folders;
    std::vector<Child> artifacts;
    std::vector<std::string> failed;

    void take(Findings&& other)
    {
        const auto append = [](auto& into, auto& from) {
            into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        };
        append(folders, other.folders);
        append(artifacts, other.artifacts);
        append(failed, other.failed);
    }
};

class Visitor final : public WalkVisitor {
public:
    // `depth`: the root's own level; its entries lie one level deeper.
    Visitor(std::string root, int depth, bool repositories)
        : root_(std::move(root)), prefix_(root_.ends_with('/') ? root_.size() : root_.size() + 1), depth_(depth),
          repositories_(repositories)
    {
    }

    WalkAction visit(const WalkEntry& entry) override
    {
        if (!entry.status.isDirectory())
            return WalkAction::skip;
        const std::string_view name = entry.name;
        const bool hidden = name.starts_with('.');
        const bool artifact = ArtifactKind::folderNames().contains(name);
        if (hidden && !artifact)
            return WalkAction::skip;
        const std::size_t level = std::size_t(depth_) + entry.depth;
        // Artifacts directly in the home folder never make it a project.
        if (artifact && level > 1)
            found_.artifacts.push_back({parentOf(entry), std::string(name)});
        if (hidden || level > deepestLevel || ProjectWalk::skippedNames().contains(name))
            return WalkAction::skip;
        // Build output is searched for repositories alone, and only by the search's own rule.
        if (artifact && (!repositories_ || WorktreeDiscovery::skippedNames().contains(name)))
            return WalkAction::skip;
        const GitEntry git = gitEntryIn(entry.folder, std::string(name));
        found_.folders.push_back({relative(entry.path), git, artifact});
        // The projects' walk stops at a linked worktree; the search for repositories goes on below it, and
        // lists every folder above the last level.
        if (repositories_ && level <= deepestListedForRepositories)
            return WalkAction::enter;
        if (artifact || git == GitEntry::file || belowBuildOutput(entry))
            return WalkAction::skip;
        return WalkAction::enter;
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

    std::unique_ptr<WalkVisitor> fork() const override
    {
        return std::make_unique<Visitor>(root_, depth_, repositories_);
    }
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

    // Whether a folder lies inside build output: reached only by the search for repositories.
    bool belowBuildOutput(const WalkEntry& entry) const
    {
        if (entry.depth == 1)
            return false;
        std::string_view above = entry.path.substr(prefix_, entry.path.size() - prefix_ - entry.name.size() - 1);
        while (!above.empty()) {
            const std::size_t slash = above.find('/');
            if (ArtifactKind::folderNames().contains(above.substr(0, slash)))
                return true;
            above = slash == std::string_view::npos ? std::string_view() : above.substr(slash + 1);
        }
        return false;
    }

    std::string root_;
    std::size_t prefix_ = 0;
    int depth_ = 0;
    bool repositories_ = false;
    Findings found_;
};

std::pair<std::string_view, std::string_view> splitLast(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The projects' tree: the folders the project walk enters, each holding what was found in it. Build
// output, linked worktrees and whatever lies below them are not part of it.
void build(Findings& found, Node& root)
{
    std::map<std::string, Node*, std::less<>> nodes{{std::string(), &root}};
    const auto nodeAt = [&](std::string_view path) -> Node* {
        const auto it = nodes.find(path);
        return it == nodes.end() ? nullptr : it->second;
    };
    // A folder's path sorts before the paths below it, so every parent is in place before its children.
    std::sort(found.folders.begin(), found.folders.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    for (const Findings::Folder& folder : found.folders) {
        const auto [parentPath, name] = splitLast(folder.path);
        Node* parent = nodeAt(parentPath);
        if (!parent || folder.buildOutput)
            continue;
        if (folder.git == GitEntry::file) {
            parent->gitFileChildren.emplace_back(name);
            continue;
        }
        auto node = std::make_unique<Node>();
        node->isRepository = folder.git == GitEntry::directory;
        nodes[folder.path] = node.get();
        parent->children[std::string(name)] = std::move(node);
    }
    for (auto& [parent, name] : found.artifacts)
        if (Node* node = nodeAt(parent))
            node->artifactNames.insert(std::move(name));
    for (const std::string& path : found.failed)
        if (Node* node = nodeAt(path))
            node->failed = true;
}

void assemble(const Node& node, const std::filesystem::path& url, ProjectWalk::Result& result)
{
    if (node.failed) {
        result.failed = true;
        return;
    }
    if (!node.artifactNames.empty()) {
        ProjectWalk::Project project{url, node.isRepository, {}};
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

std::size_t levelOf(std::string_view relative, int depth)
{
    if (relative.empty())
        return std::size_t(std::max(depth, 0));
    return std::size_t(std::max(depth, 0)) + 1 + std::size_t(std::count(relative.begin(), relative.end(), '/'));
}

// The folders holding a ".git" folder, in the search's order: a folder before those inside it, siblings
// in the ordinary order of names.
WorktreeDiscovery::Repositories repositoriesOf(const Findings& found, const std::filesystem::path& folder, int depth,
                                               GitEntry rootGit)
{
    std::vector<std::pair<std::vector<std::string>, std::filesystem::path>> keyed;
    if (rootGit == GitEntry::directory)
        keyed.emplace_back(std::vector<std::string>{}, folder);
    for (const Findings::Folder& seen : found.folders) {
        if (seen.git != GitEntry::directory)
            continue;
        std::vector<std::string> key;
        for (std::string_view rest = seen.path; !rest.empty();) {
            const std::size_t slash = rest.find('/');
            key.push_back(nameSortKey(std::string(rest.substr(0, slash))));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        keyed.emplace_back(std::move(key), folder / seen.path);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    WorktreeDiscovery::Repositories out;
    for (auto& [key, url] : keyed)
        out.urls.push_back(std::move(url));
    out.failed = std::any_of(found.failed.begin(), found.failed.end(), [depth](const std::string& path) {
        return levelOf(path, depth) <= deepestListedForRepositories;
    });
    return out;
}

} // namespace

HomeWalk HomeWalk::read(const std::filesystem::path& folder, int depth, Reading reading, std::stop_token stop,
                        WalkPool* pool)
{
    const bool repositories = reading == Reading::projectsAndRepositories;
    const GitEntry rootGit = gitEntryAt(AT_FDCWD, (folder / ".git").string());
    // A linked worktree's own folder holds no projects; the repositories below it are still searched for.
    const bool rootIsLinked = rootGit == GitEntry::file;
    HomeWalk out;
    if (rootIsLinked && depth > 0)
        out.projects.gitFileDirectories = {folder};
    if (rootIsLinked && !repositories)
        return out;

    Visitor visitor(folder.native(), std::max(depth, 0), repositories);
    WalkOptions options;
    options.crossMounts = true;
    options.stop = stop;
    options.pool = pool;
    options.foldersOnly = true;
    // Tests refuse folders through the measuring seam; the walk honours it too.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        options.faults.openFolder = faults->openDirectory;
    const bool stopped = walkTree(folder, FollowLinks::yes, visitor, options) == WalkEnd::stopped;

    if (repositories)
        out.repositories = repositoriesOf(visitor.findings(), folder, depth, rootGit);
    if (!rootIsLinked) {
        Node root;
        root.isRepository = rootGit == GitEntry::directory;
        build(visitor.findings(), root);
        assemble(root, folder, out.projects);
    }
    // Cut short, the walk answers for part of the folder only.
    if (stopped) {
        out.projects.failed = true;
        if (repositories)
            out.repositories.failed = true;
    }
    return out;
}

std::shared_ptr<const HomeWalk> HomeWalk::ofHome(const ScanContext& context)
{
    const auto walkIt = [&context] {
        return read(context.home, 0, Reading::projectsAndRepositories, context.stopToken, context.pool);
    };
    if (!context.memo)
        return std::make_shared<const HomeWalk>(walkIt());
    return context.memo->once<HomeWalk>("walk of the home", walkIt);
}

} // namespace sorvaline
