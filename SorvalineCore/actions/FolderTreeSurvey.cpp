/*
 * Walks a folder tree with an explicit stack and reduces it to the root's identity, the newest
 * modification time met and the root's direct children. The walk ends at the first entry that
 * cannot be inspected or listed, lies on another volume or is an endpoint, and the survey then
 * reports that alone. Children are gathered while the root's own listing is read and put in name
 * order once the stack is empty.
 */
#include "actions/FolderTreeSurvey.h"
#include "actions/TreeReader.h"
#include "sources/NameOrder.h"

#include <QString>

#include <algorithm>

namespace sorvaline {

namespace {

// "/a/b//" becomes "/a/b"; the size test keeps "/" from turning into an empty path.
std::filesystem::path withoutTrailingSeparators(const std::filesystem::path& path)
{
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Works on text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives an empty path.
std::filesystem::path parentOf(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    const auto slash = text.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return text.substr(0, slash);
}

// Another file system, or on Linux another mount of the same one (a bind mount).
bool onOtherVolume(const EntryStat& entry, const EntryStat& reference)
{
    if (entry.identity.device != reference.identity.device)
        return true;
    // Mount ids decide only when both entries have one; otherwise the device comparison above
    // stands alone.
    return entry.mountID && reference.mountID && *entry.mountID != *reference.mountID;
}

} // namespace

TreeSurvey TreeReader::survey(const std::filesystem::path& url) const
{
    const std::filesystem::path rootPath = withoutTrailingSeparators(url);

    // The folder above is inspected too, because a root that is itself a mount point shows only by
    // differing from its holder.
    const auto holder = inspect(parentOf(rootPath));
    if (!holder)
        return TreeSurvey::unreadable();
    const auto root = inspect(rootPath);
    if (!root)
        return TreeSurvey::unreadable();
    if (onOtherVolume(*root, *holder))
        return TreeSurvey::foreignDevice();
    if (root->isEndpoint)
        return TreeSurvey::liveEndpoint();

    QDateTime newest = root->modified;
    std::vector<PinnedChild> children;
    std::vector<std::filesystem::path> stack;
    if (root->isDirectory)
        stack.push_back(rootPath);

    while (!stack.empty()) {
        const std::filesystem::path folder = std::move(stack.back());
        stack.pop_back();
        const auto names = list(folder);
        if (!names)
            return TreeSurvey::unreadable();
        const bool isRoot = folder.native() == rootPath.native();
        for (const std::string& name : *names) {
            std::filesystem::path childPath = folder / name;
            const auto child = inspect(childPath);
            if (!child)
                return TreeSurvey::unreadable();
            if (onOtherVolume(*child, *root))
                return TreeSurvey::foreignDevice();
            if (child->isEndpoint)
                return TreeSurvey::liveEndpoint();
            if (child->modified > newest)
                newest = child->modified;
            if (isRoot)
                children.push_back(PinnedChild{name, FileIdentity{root->identity.device, child->identity.inode}});
            // childPath is moved away here, so this has to stay its last use in the loop.
            if (child->isDirectory)
                stack.push_back(std::move(childPath));
        }
    }

    // Each key is computed once here instead of in every comparison, and children with equal keys
    // keep the order they were listed in.
    std::vector<std::pair<std::string, PinnedChild>> keyed;
    keyed.reserve(children.size());
    for (auto& child : children)
        keyed.emplace_back(nameSortKey(child.name), std::move(child));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    children.clear();
    for (auto& [key, child] : keyed)
        children.push_back(std::move(child));

    return TreeSurvey::uniform(SurveyResult{root->identity, newest, std::move(children)});
}

} // namespace sorvaline
