#include "system/FolderTreeSurvey.h"
#include "system/NameOrder.h"
#include "system/TreeReader.h"

#include <QString>

#include <algorithm>

namespace sorvaline {

namespace {

std::filesystem::path withoutTrailingSeparators(const std::filesystem::path& path)
{
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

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
    return entry.mountID && reference.mountID && *entry.mountID != *reference.mountID;
}

} // namespace

TreeSurvey TreeReader::survey(const std::filesystem::path& url) const
{
    const std::filesystem::path rootPath = withoutTrailingSeparators(url);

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
    std::optional<TreeSurvey> problem;
    ReaderVisitor visitor;
    visitor.listed = [&](const std::filesystem::path&, const std::optional<std::vector<std::string>>& names) {
        if (!names)
            problem = TreeSurvey::unreadable();
        return names.has_value();
    };
    visitor.entry = [&](const std::filesystem::path& folder, const std::string& name,
                        const std::optional<EntryStat>& child) {
        if (!child)
            problem = TreeSurvey::unreadable();
        else if (onOtherVolume(*child, *root))
            problem = TreeSurvey::foreignDevice();
        else if (child->isEndpoint)
            problem = TreeSurvey::liveEndpoint();
        if (problem)
            return ReaderStep::stop;
        if (child->modified > newest)
            newest = child->modified;
        if (folder.native() == rootPath.native())
            children.push_back(PinnedChild{name, FileIdentity{root->identity.device, child->identity.inode}});
        return child->isDirectory ? ReaderStep::descend : ReaderStep::next;
    };
    if (root->isDirectory)
        walkReader(*this, rootPath, visitor);
    if (problem)
        return *problem;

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
