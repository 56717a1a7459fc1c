/*
 * Walks a folder to establish that everything below it is on one volume, readable and free of
 * endpoints, and collects the newest change and the root's direct children. survey uses
 * SurveyVisitor, which asks the walk to stop at the first problem. surveyAndMeasure also needs
 * sizes, so MeasuringSurveyVisitor keeps counting after a problem; where one walk cannot serve
 * both, the survey and SizeMeasurer run one after the other. Either way the children are sorted by
 * name once the walk is over.
 */
#include "system/FolderTreeSurvey.h"
#include "model/ByteCount.h"
#include "system/FileTimes.h"
#include "system/MeasureCache.h"
#include "system/MeasureFaults.h"
#include "system/NameOrder.h"
#include "system/TreeReader.h"

#include <QString>

#include <algorithm>

namespace sorvaline {

namespace {

// Needed before parentOf: "/a/b/" cut at its last slash gives "/a/b", so the root would be
// compared with itself and a mount point there would go unnoticed.
std::filesystem::path withoutTrailingSeparators(const std::filesystem::path& path)
{
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// A name without a slash has an empty parent, "/a" has "/", and "/" is its own parent.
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
    // Mount IDs count only when both are known; otherwise the device comparison alone decides.
    return entry.mountID && reference.mountID && *entry.mountID != *reference.mountID;
}

// Everything below the root on its volume, changed when, with nothing live in it; the first problem ends
// the walk.
class SurveyVisitor final : public WalkVisitor {
public:
    // Starting from the root's own time gives an empty folder a date. Root and stop source are
    // held by reference and must outlive the visitor.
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
        // Only direct children are pinned. The root's device can stand for the child's, because
        // onOtherVolume has just found them equal.
        if (entry.depth == 1)
            children_.push_back(PinnedChild{std::string(entry.name), FileIdentity{root_.identity.device, child.identity.inode}});
        return child.isDirectory ? WalkAction::enter : WalkAction::skip;
    }
    void fail(std::string_view, const SystemCallError&) override { found(TreeSurvey::unreadable()); }

    std::optional<TreeSurvey> problem;
    QDateTime newest() const { return newest_; }
    // Moves the list out, so it can be taken once, after the walk.
    std::vector<PinnedChild> takeChildren() { return std::move(children_); }

private:
    WalkAction found(TreeSurvey survey)
    {
        if (!problem)
            problem = std::move(survey);
        // The walk then ends as stopped, just as on a caller's stop; survey tells the two apart by
        // whether `problem` is set.
        stop_.request_stop();
        return WalkAction::skip;
    }

    const EntryStat& root_;
    std::stop_source& stop_;
    QDateTime newest_;
    std::vector<PinnedChild> children_;
};

// The survey's findings and the measurer's totals at once: every entry counted, the first problem kept.
class MeasuringSurveyVisitor final : public WalkVisitor {
public:
    explicit MeasuringSurveyVisitor(const EntryStat& root) : root_(root), newest_(root.modified) {}

    WalkAction visit(const WalkEntry& entry) override
    {
        const struct stat& st = entry.status.stat;
        const EntryStat child = entryStat(entry.status);
        if (onOtherVolume(child, root_))
            found(TreeSurvey::foreignDevice());
        else if (child.isEndpoint)
            found(TreeSurvey::liveEndpoint());
        // After a problem, survey() returns that problem alone, so the date and children need no
        // more upkeep; the totals below still do.
        if (!problem_) {
            if (child.modified > newest_)
                newest_ = child.modified;
            if (entry.depth == 1)
                children_.push_back(PinnedChild{std::string(entry.name), FileIdentity{root_.identity.device, child.identity.inode}});
        }
        if (!child.isDirectory) {
            // As the measurer counts: every entry but a folder, by its own allocated size.
            bytes_ = saturatingAdd(bytes_, allocatedSize(st));
            // The flag marks the first file, since a zero or negative time is a valid one. Unlike
            // newest_, this leaves folders out, and it keeps full nanoseconds until stats()
            // converts it.
            if (!hasNewestFile_ || isLater(st.st_mtim, newestFile_)) {
                newestFile_ = st.st_mtim;
                hasNewestFile_ = true;
            }
            return WalkAction::skip;
        }
        if (entry.onOtherMount)
            metOtherMount_ = true;
        return WalkAction::enter;
    }

    void fail(std::string_view, const SystemCallError& error) override
    {
        found(TreeSurvey::unreadable());
        ++(error.isPermissionDenied() ? permissionFailures_ : otherFailures_);
    }

    // A fork starts with zero totals and no problem, so join can add its figures without counting
    // anything twice.
    std::unique_ptr<WalkVisitor> fork() const override { return std::make_unique<MeasuringSurveyVisitor>(root_); }

    // The cast is unchecked: `other` must come from fork(). Its children are moved out, so join it
    // once. If both sides found a problem, this side's is kept.
    void join(WalkVisitor& other) override
    {
        auto& o = static_cast<MeasuringSurveyVisitor&>(other);
        if (!problem_ && o.problem_)
            problem_ = o.problem_;
        if (o.newest_ > newest_)
            newest_ = o.newest_;
        for (auto& child : o.children_)
            children_.push_back(std::move(child));
        bytes_ = saturatingAdd(bytes_, o.bytes_);
        if (o.hasNewestFile_ && (!hasNewestFile_ || isLater(o.newestFile_, newestFile_))) {
            newestFile_ = o.newestFile_;
            hasNewestFile_ = true;
        }
        permissionFailures_ += o.permissionFailures_;
        otherFailures_ += o.otherFailures_;
        metOtherMount_ = metOtherMount_ || o.metOtherMount_;
    }

    // Call before survey() and stats(): it turns the survey unreadable, unless an earlier problem
    // stands, and marks the totals partial.
    void noteStopped()
    {
        found(TreeSurvey::unreadable());
        ++otherFailures_;
    }

    // Moves the children out, so call it once, after all joins.
    TreeSurvey survey()
    {
        if (problem_)
            return *problem_;
        return TreeSurvey::uniform(SurveyResult{root_.identity, newest_, std::move(children_)});
    }

    DirectoryStats stats() const
    {
        DirectoryStats stats;
        stats.allocatedBytes = bytes_;
        if (hasNewestFile_)
            stats.newestModification = dateFromFileTime(newestFile_);
        stats.partial = permissionFailures_ + otherFailures_ > 0;
        // Set only when permission was the sole cause: two denied entries and one other error give
        // partial but not permissionDenied.
        stats.permissionDenied = permissionFailures_ > 0 && otherFailures_ == 0;
        return stats;
    }

    bool metOtherMount() const { return metOtherMount_; }

private:
    void found(TreeSurvey survey)
    {
        if (!problem_)
            problem_ = std::move(survey);
    }

    const EntryStat& root_;
    std::optional<TreeSurvey> problem_;
    QDateTime newest_;
    std::vector<PinnedChild> children_;
    std::int64_t bytes_ = 0;
    timespec newestFile_{};
    bool hasNewestFile_ = false;
    std::int64_t permissionFailures_ = 0;
    std::int64_t otherFailures_ = 0;
    bool metOtherMount_ = false;
};

std::vector<PinnedChild> sortedByName(std::vector<PinnedChild> children)
{
    std::vector<std::pair<std::string, PinnedChild>> keyed;
    keyed.reserve(children.size());
    // std::move is only a cast here; the child is moved inside emplace_back, after nameSortKey has
    // read its name. Storing the keys computes each once instead of at every comparison.
    for (auto& child : children)
        keyed.emplace_back(nameSortKey(child.name), std::move(child));
    // Stable, so children with equal keys keep the order they arrived in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    children.clear();
    for (auto& [key, child] : keyed)
        children.push_back(std::move(child));
    return children;
}

} // namespace

TreeReader::MeasuredSurvey TreeReader::surveyAndMeasure(const std::filesystem::path& url,
                                                        const SizeMeasurer::Options& measuring) const
{
    const std::filesystem::path rootPath = withoutTrailingSeparators(url);
    const auto separately = [&] { return MeasuredSurvey{survey(url, measuring.stop), SizeMeasurer::measure(url, measuring)}; };
    // One walk serves both only where both would walk the same folder the same way.
    if (!isLive() || measuring.stop.stop_requested() || MeasureFaults::current() || measuring.entryOnly
        || !measuring.skipped.empty() || measuring.volume || measuring.onRootVolume)
        return separately();
    // A missing root, a link, a plain file or a mount point goes the separate way, where survey
    // gives the exact verdict and the measurer applies its own rules.
    const auto holder = inspect(parentOf(rootPath));
    const auto root = inspect(rootPath);
    if (!holder || !root || !root->isDirectory || onOtherVolume(*root, *holder))
        return separately();

    MeasuringSurveyVisitor visitor(*root);
    WalkOptions options;
    options.crossMounts = true; // another volume is a finding, and measured as the measurer does
    options.lastFoundFirst = true;
    options.stop = measuring.stop;
    options.pool = measuring.pool;
    const bool stopped = walkTree(rootPath, FollowLinks::no, visitor, options) == WalkEnd::stopped;
    if (stopped)
        visitor.noteStopped();
    MeasuredSurvey out{visitor.survey(), visitor.stats()};
    // Only a uniform survey carries children; for a problem get_if gives null.
    if (auto* uniform = std::get_if<TreeSurvey::Uniform>(&out.survey.value))
        uniform->result.children = sortedByName(std::move(uniform->result.children));
    // A stopped walk has incomplete totals and must not be cached. A survey problem alone does not
    // prevent storing, because counting went on past it.
    if (!stopped && measuring.cache)
        measuring.cache->store(root->identity, {out.stats, visitor.metOtherMount(), true});
    return out;
}

TreeSurvey TreeReader::survey(const std::filesystem::path& url, std::stop_token stop) const
{
    const std::filesystem::path rootPath = withoutTrailingSeparators(url);

    if (stop.stop_requested())
        return TreeSurvey::unreadable();
    // The parent is needed to notice that the root itself is a mount point: everything below would
    // match the root and look like one volume.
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
    // Declared after `ended`, so it is destroyed first and the callback cannot reach a dead stop
    // source. If the caller has already asked to stop, it runs at once.
    const std::stop_callback callerStop(stop, [&ended] { ended.request_stop(); });
    SurveyVisitor visitor(*root, ended);
    // A root that is no folder needs no walk: the result is its identity, its own modification
    // time and no children.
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

    return TreeSurvey::uniform(SurveyResult{root->identity, visitor.newest(), sortedByName(visitor.takeChildren())});
}

} // namespace sorvaline
