#include "sources/ProjectWalk.h"

#include "sources/EntryKind.h"
#include "sources/SourceHelpers.h"

#include <algorithm>

namespace sorvaline::ProjectWalk {

namespace {

constexpr int deepestLevel = 3;

} // namespace

const std::set<std::string, std::less<>>& skippedNames()
{
    static const std::set<std::string, std::less<>> names{"Library"};
    return names;
}

Result walk(const std::filesystem::path& folder, int depth, std::stop_token stop)
{
    Result result;
    if (stop.stop_requested())
        return result;
    const EntryKind git = entryKind(folder / ".git");
    if (git == EntryKind::file) {
        if (depth > 0)
            result.gitFileDirectories.push_back(folder);
        return result;
    }

    ChildNames listing = childNames(folder);
    result.failed = listing.unreadable;
    // Code point order: plain byte order of UTF-8 names.
    std::sort(listing.names.begin(), listing.names.end());
    const auto& artifactNames = ArtifactKind::folderNames();
    std::vector<std::string> folders;
    for (const std::string& name : listing.names) {
        if (name.starts_with('.') && !artifactNames.contains(name))
            continue;
        if (entryKind(folder / name) == EntryKind::directory)
            folders.push_back(name);
    }

    if (depth > 0) {
        Project project{folder, git == EntryKind::directory, {}};
        for (const ArtifactKind& kind : ArtifactKind::all())
            if (std::binary_search(folders.begin(), folders.end(), kind.name.toStdString()))
                project.artifacts.push_back(kind);
        if (!project.artifacts.empty())
            result.projects.push_back(std::move(project));
    }

    if (depth + 1 > deepestLevel)
        return result;
    for (const std::string& name : folders) {
        if (name.starts_with('.') || skippedNames().contains(name) || artifactNames.contains(name))
            continue;
        Result child = walk(folder / name, depth + 1, stop);
        std::move(child.projects.begin(), child.projects.end(), std::back_inserter(result.projects));
        std::move(child.gitFileDirectories.begin(), child.gitFileDirectories.end(),
                  std::back_inserter(result.gitFileDirectories));
        result.failed = result.failed || child.failed;
    }
    return result;
}

} // namespace sorvaline::ProjectWalk
