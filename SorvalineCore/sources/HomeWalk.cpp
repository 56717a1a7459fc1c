#include "sources/HomeWalk.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "scan/ScanContext.h"
#include "system/MeasureCache.h"
#include "system/MeasureFaults.h"
#include "system/NameOrder.h"

#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvaline {

namespace {

// Both walks look at folders down to three levels below the home.
constexpr std::size_t deepestLevel = 3;
// The repository search lists folders down to two levels below the home.
constexpr std::size_t deepestListedForRepositories = 2;

// What one entered folder showed: its artifact folders, the folders walked below it, its own failure. The
// names view the walk's findings, which outlive the tree.
struct Node {
    bool isRepository = false;
    bool failed = false;
    std::vector<std::string_view> artifactNames;
    std::vector<std::pair<std::string_view, Node*>> children; // a ".git"-file folder has none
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
    // The ".git" of folders read once they were opened, where one is there: most have none.
    std::vector<std::pair<std::string, GitEntry>> gits;

    void take(Findings&& other)
    {
        const auto append = [](auto& into, auto& from) {
            into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        };
        append(folders, other.folders);
        append(artifacts, other.artifacts);
        append(failed, other.failed);
        append(gits, other.gits);
    }

    // Puts the ".git" read through a folder's own descriptor with the folder.
    void settleGits()
    {
        if (gits.empty())
            return;
        std::unordered_map<std::string_view, GitEntry> byPath(gits.begin(), gits.end());
        for (Folder& folder : folders)
            if (const auto found = byPath.find(folder.path); found != byPath.end())
                folder.git = found->second;
    }
};

class Visitor final : public WalkVisitor {
public:
    // `depth`: the root's own level; its entries lie one level deeper.
    Visitor(std::string root, int depth, bool repositories, MeasureCache* kept)
        : root_(std::move(root)), prefix_(root_.ends_with('/') ? root_.size() : root_.size() + 1), depth_(depth),
          repositories_(repositories), kept_(kept)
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
        if (!listsEveryFolder(level) && (artifact || belowBuildOutput(entry))) {
            found_.folders.push_back({relative(entry.path), gitEntryIn(entry.folder, std::string(name)), artifact});
            return WalkAction::skip;
        }
        // Entered: its ".git" is read once it is open, through the descriptor it is listed by.
        found_.folders.push_back({relative(entry.path), GitEntry::other, artifact});
        return WalkAction::enter;
    }

    WalkAction opened(const WalkFolder& folder) override
    {
        // The root's own ".git" is read before the walk.
        if (folder.depth == 0)
            return WalkAction::enter;
        // This walk reads the disk, never a substitute, so the folder always comes with its descriptor.
        const GitEntry git = folder.fd >= 0 ? gitEntryAt(folder.fd, ".git") : GitEntry::other;
        if (git != GitEntry::other)
            found_.gits.emplace_back(relative(folder.path), git);
        // The projects' walk stops at a linked worktree; the search for repositories goes on below it.
        if (git == GitEntry::file && !listsEveryFolder(std::size_t(depth_) + folder.depth))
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

    void entering(std::string_view path, const FileStatus& status) override
    {
        if (kept_)
            kept_->keepStatus(std::string(path), status);
    }

    std::unique_ptr<WalkVisitor> fork() const override
    {
        return std::make_unique<Visitor>(root_, depth_, repositories_, kept_);
    }
    void join(WalkVisitor& other) override { found_.take(std::move(static_cast<Visitor&>(other).found_)); }

    Findings& findings() { return found_; }

private:
    // The search for repositories lists every folder above its last level, whatever it is.
    bool listsEveryFolder(std::size_t level) const
    {
        return repositories_ && level <= deepestListedForRepositories;
    }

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
    MeasureCache* kept_ = nullptr;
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
// output, linked worktrees and whatever lies below them are not part of it. `nodes` holds them all, the
// root first; it never grows past the room made for them here, so the nodes stay where they are.
void build(const Findings& found, std::vector<Node>& nodes)
{
    nodes.reserve(found.folders.size() + 1);
    std::unordered_map<std::string_view, Node*> byPath;
    byPath.reserve(found.folders.size() + 1);
    byPath.emplace(std::string_view(), &nodes.front());
    const auto nodeAt = [&](std::string_view path) -> Node* {
        const auto it = byPath.find(path);
        return it == byPath.end() ? nullptr : it->second;
    };
    // Every parent is in place before its children: fewer names come first.
    std::vector<std::pair<std::size_t, const Findings::Folder*>> shallowFirst;
    shallowFirst.reserve(found.folders.size());
    for (const Findings::Folder& folder : found.folders)
        shallowFirst.emplace_back(std::count(folder.path.begin(), folder.path.end(), '/'), &folder);
    std::stable_sort(shallowFirst.begin(), shallowFirst.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [level, folder] : shallowFirst) {
        const auto [parentPath, name] = splitLast(folder->path);
        Node* parent = nodeAt(parentPath);
        if (!parent || folder->buildOutput)
            continue;
        if (folder->git == GitEntry::file) {
            parent->children.emplace_back(name, nullptr);
            continue;
        }
        if (byPath.contains(folder->path))
            continue;
        Node& node = nodes.emplace_back();
        node.isRepository = folder->git == GitEntry::directory;
        byPath.emplace(folder->path, &node);
        parent->children.emplace_back(name, &node);
    }
    for (const auto& [parent, name] : found.artifacts)
        if (Node* node = nodeAt(parent))
            node->artifactNames.push_back(name);
    for (const std::string& path : found.failed)
        if (Node* node = nodeAt(path))
            node->failed = true;
}

// `url` as text: a path is made only for what the result keeps, not for every folder passed on the way.
void assemble(Node& node, const std::string& url, ProjectWalk::Result& result)
{
    if (node.failed) {
        result.failed = true;
        return;
    }
    if (!node.artifactNames.empty()) {
        ProjectWalk::Project project{url, node.isRepository, {}};
        for (const ArtifactKind& kind : ArtifactKind::all())
            if (std::ranges::find(node.artifactNames, kind.name.toStdString()) != node.artifactNames.end())
                project.artifacts.push_back(kind);
        result.projects.push_back(std::move(project));
    }
    // Children in name order, code point by code point: walked folders and ".git"-file folders interleave
    // as the names fall.
    std::sort(node.children.begin(), node.children.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool separated = !url.empty() && url.back() != '/';
    for (const auto& [name, child] : node.children) {
        std::string childUrl;
        childUrl.reserve(url.size() + 1 + name.size());
        childUrl += url;
        if (separated)
            childUrl += '/';
        childUrl += name;
        if (child)
            assemble(*child, childUrl, result);
        else
            result.gitFileDirectories.emplace_back(std::move(childUrl));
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
                        WalkPool* pool, MeasureCache* kept)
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

    Visitor visitor(folder.native(), std::max(depth, 0), repositories, kept);
    WalkOptions options;
    options.crossMounts = true;
    options.stop = stop;
    options.pool = pool;
    options.foldersOnly = true;
    // Tests refuse folders through the measuring seam; the walk honours it too.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        options.faults.openFolder = faults->openDirectory;
    const bool stopped = walkTree(folder, FollowLinks::yes, visitor, options) == WalkEnd::stopped;
    visitor.findings().settleGits();

    if (repositories)
        out.repositories = repositoriesOf(visitor.findings(), folder, depth, rootGit);
    if (!rootIsLinked) {
        std::vector<Node> nodes(1);
        nodes.front().isRepository = rootGit == GitEntry::directory;
        build(visitor.findings(), nodes);
        assemble(nodes.front(), folder.native(), out.projects);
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
        return read(context.home, 0, Reading::projectsAndRepositories, context.stopToken, context.pool,
                    context.measured.get());
    };
    if (!context.memo)
        return std::make_shared<const HomeWalk>(walkIt());
    return context.memo->once<HomeWalk>("walk of the home", walkIt);
}

} // namespace sorvaline
