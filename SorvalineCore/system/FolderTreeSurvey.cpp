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

// Everything below the root on its volume, changed when, with nothing live in it; the first problem ends
// the walk.
class SurveyVisitor final : public WalkVisitor {
public:
    SurveyVisitor(const EntryStat& root, std::stop_source& stop) : root_(root), stop_(stop), newest_(root.modified) {}

    WalkAction visit(const WalkEntry& entry) override
    {
        const EntryStat child = entryStat(entry.status);
        if (onOtherVolume(child, root_))
            return found(TreeSurvey::foreignDevice());
        if (child.isEndpoint)
            return found(TreeSurvey::liveEndpoint());
        if (child.modified > newest_)
            newest_ = child.modified;
        if (entry.depth == 1)
            children_.push_back(PinnedChild{std::string(entry.name), FileIdentity{root_.identity.device, child.identity.inode}});
        return child.isDirectory ? WalkAction::enter : WalkAction::skip;
    }
    void fail(std::string_view, const SystemCallError&) override { found(TreeSurvey::unreadable()); }

    std::optional<TreeSurvey> problem;
    QDateTime newest() const { return newest_; }
    std::vector<PinnedChild> takeChildren() { return std::move(children_); }

private:
    WalkAction found(TreeSurvey survey)
    {
        if (!problem)
            problem = std::move(survey);
        stop_.request_stop();
        return WalkAction::skip;
    }

    const EntryStat& root_;
    std::stop_source& stop_;
    QDateTime newest_;
    std::vector<PinnedChild> children_;
};

} // namespace

TreeSurvey TreeReader::survey(const std::filesystem::path& url, std::stop_token stop) const
{
    const std::filesystem::path rootPath = withoutTrailingSeparators(url);

    if (stop.stop_requested())
        return TreeSurvey::unreadable();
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

    // The walk ends on the first problem, or on the caller's stop, which leaves the tree unread.
    std::stop_source ended;
    const std::stop_callback callerStop(stop, [&ended] { ended.request_stop(); });
    SurveyVisitor visitor(*root, ended);
    if (root->isDirectory) {
        WalkOptions options;
        options.crossMounts = true; // another volume is a finding, not a place to stop silently
        options.lastFoundFirst = true;
        options.stop = ended.get_token();
        if (walk(rootPath, visitor, options) == WalkEnd::stopped && !visitor.problem)
            visitor.problem = TreeSurvey::unreadable();
    }
    if (visitor.problem)
        return *visitor.problem;

    std::vector<PinnedChild> children = visitor.takeChildren();
    std::vector<std::pair<std::string, PinnedChild>> keyed;
    keyed.reserve(children.size());
    for (auto& child : children)
        keyed.emplace_back(nameSortKey(child.name), std::move(child));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    children.clear();
    for (auto& [key, child] : keyed)
        children.push_back(std::move(child));

    return TreeSurvey::uniform(SurveyResult{root->identity, visitor.newest(), std::move(children)});
}

} // namespace sorvaline
