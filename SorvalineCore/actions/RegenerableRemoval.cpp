/*
 * Turns a scanned item into a list of targets, then deletes them one after another and adds up the
 * bytes freed. Resolving covers the item's whole list of URLs before the first rename, so a
 * refusal there leaves the disk untouched. The identity noted during those checks travels with the
 * target and is compared again once the target has its hidden name; a mismatch is moved back
 * instead of deleted. Byte figures come from a tally taken before the rename and, when a deletion
 * stops halfway, a second one at the hidden name.
 */
#include "actions/RegenerableRemoval.h"

#include "files/FilePaths.h"
#include "files/WalkPool.h"
#include "actions/QuarantineFileSystem.h"
#include "actions/RequireUnchangedPaths.h"
#include "actions/UseCheckRefusal.h"
#include "files/FileStatus.h"
#include "files/OwnerAccess.h"
#include "files/SameEntry.h"
#include "files/TreeRemoval.h"
#include "rules/RegenerablePaths.h"
#include "model/FileURL.h"
#include "system/FileTimes.h"
#include "system/SizeMeasurer.h"
#include "texts/CopyActions.h"

#include <QLoggingCategory>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>
#include <set>
#include <utility>

Q_LOGGING_CATEGORY(lcRemoval, "sorvaline.removal")

namespace sorvaline {

namespace {

ActionError changed()
{
    return ActionError::locked(Copy::itemChangedSinceScan());
}

// For refusals where this target lost nothing: with both figures empty, remove() reports the
// reason itself, unless an earlier target already went.
RemovalFailure failure(ActionError reason)
{
    return RemovalFailure{false, 0, std::move(reason)};
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    // The test subtracts instead of adding, because the sum itself could overflow: with a = max -
    // 5 and b = 10, a exceeds max - 10 and the result is max. Only the upper end is guarded.
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    return b > 0 && a > max - b ? max : a + b;
}

enum class Presence { present, absent, unknown };

// Only "no such file" means absent; any other failure leaves the question open.
Presence lstatIdentity(const std::filesystem::path& path, FileIdentity& identity)
{
    const auto status = statusOf(path, FollowLinks::no);
    if (!status)
        return status.error().error == ENOENT ? Presence::absent : Presence::unknown;
    // Filled in only here: for absent or unknown the caller's identity keeps its old value, so the
    // result must be tested first.
    identity = FileIdentity::of(status->stat);
    return Presence::present;
}

} // namespace

std::int32_t renameExclusive(const ItemLocation& source, const ItemLocation& destination)
{
    // Built on the first call and shared by later ones.
    static const QuarantineFileSystem fileSystem = QuarantineFileSystem::live();
    const auto moved = fileSystem.move(source, destination);
    return moved ? 0 : moved.error().error;
}

RemovalHooks RemovalHooks::live()
{
    return RemovalHooks{[](const std::filesystem::path&) {}, &renameExclusive, TreeReader::live()};
}

// Bytes come from the size measurer, corrected for hard links by a second walk that also counts
// the entries. An incomplete tally still carries what could be read, so callers must look at
// `complete` before relying on a difference.
TreeTally tallyTree(const std::filesystem::path& url, const TreeReader& reader)
{
    const auto status = statusOf(url, FollowLinks::no);
    if (!status)
        return TreeTally{0, 0, status.error().error == ENOENT};
    const bool folder = status->isDirectory();
    // A file with links outside the location frees nothing when the location goes.
    if (!folder && status->stat.st_nlink > 1)
        return TreeTally{0, 0, true};
    SizeMeasurer::Options entryOnly;
    entryOnly.entryOnly = true;
    // Threads of its own for this walk, joined before it returns.
    WalkPool pool;
    SizeMeasurer::Options whole;
    whole.pool = &pool;
    const DirectoryStats stats = SizeMeasurer::measure(url, folder ? whole : entryOnly);
    TreeTally tally{stats.allocatedBytes, 0, !stats.partial};
    // A single file has nothing below it, so its entry count stays 0.
    if (!folder)
        return tally;
    // Counted through the survey's reader, so that links are never followed; a count goes on past what
    // it cannot read.
    class Counter final : public WalkVisitor {
    public:
        explicit Counter(TreeTally& tally) : tally_(tally) {}
        WalkAction visit(const WalkEntry& entry) override
        {
            ++tally_.entries;
            if (entry.status.isDirectory())
                return WalkAction::enter;
            const struct stat& st = entry.status.stat;
            // Folders have already returned above, so the link count read here is the number of
            // names a file has.
            if (st.st_nlink > 1) {
                // Keyed by device and inode together, because inode numbers are unique only within
                // one device and this walk may cross mounts.
                auto& linked = linked_[{st.st_dev, st.st_ino}];
                ++linked.seen;
                linked.links = st.st_nlink;
                linked.bytes = allocatedSize(st);
            }
            return WalkAction::skip;
        }
        // The measure counts every link of a file; its blocks are freed once, and only when every link
        // of it lies inside.
        std::int64_t overcounted() const
        {
            std::int64_t extra = 0;
            for (const auto& [inode, linked] : linked_) {
                // A 4096-byte file with 3 links, all seen, gives (3 - 1) * 4096 = 8192 too many,
                // leaving one copy counted. With only 2 of the 3 seen it gives (2 - 0) * 4096, so
                // the file counts for nothing.
                const std::int64_t freed = linked.seen >= linked.links ? 1 : 0;
                extra = saturatingAdd(extra, (std::int64_t(linked.seen) - freed) * linked.bytes);
            }
            return extra;
        }
        void fail(std::string_view, const SystemCallError&) override { tally_.complete = false; }
        void failEntry(std::string_view, const SystemCallError&) override
        {
            // Still counted, so that an entry which cannot be looked at does not pass for a
            // removed one when two tallies are compared.
            ++tally_.entries;
            tally_.complete = false;
        }

    private:
        struct Linked {
            std::uint64_t seen = 0;
            std::uint64_t links = 0;
            std::int64_t bytes = 0;
        };
        TreeTally& tally_;
        std::map<std::pair<dev_t, ino_t>, Linked> linked_;
    } counter(tally);
    WalkOptions options;
    options.crossMounts = true;
    reader.walk(url, counter, options);
    // Measure and count are separate walks, and the tree may change between them; the clamp keeps
    // the difference from going below zero.
    tally.bytes = std::max<std::int64_t>(tally.bytes - counter.overcounted(), 0);
    return tally;
}

RegenerableRemoval::RegenerableRemoval(RegenerableRoots roots, std::shared_ptr<const ProcessInspecting> processes,
                                       std::function<QDateTime()> now, RemovalHooks hooks)
    : roots_(std::move(roots)), processes_(std::move(processes)), now_(std::move(now)), hooks_(std::move(hooks))
{
}

std::string RegenerableRemoval::hiddenName()
{
    // A new UUID for each call keeps the targets of one parent from colliding with each other or
    // with leftovers of earlier runs.
    return std::string(removalLeftoverPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::expected<std::int64_t, ActionError> RegenerableRemoval::remove(const ScanItem& item,
                                                                   const RegenerablePattern& pattern) const
{
    const auto targets = resolveTargets(item, pattern);
    if (!targets)
        return std::unexpected(targets.error());
    std::int64_t total = 0;
    bool removedAny = false;
    for (const auto& target : *targets) {
        const auto removed = removeTarget(target);
        if (!removed) {
            const RemovalFailure& failed = removed.error();
            // If the first target freed 300 bytes and the second failed after freeing 50, the
            // error carries 350. The failing step's own reason is then dropped, because the item
            // is no longer whole.
            if (removedAny || failed.removedAny)
                return std::unexpected(ActionError::partiallyRemoved(saturatingAdd(total, failed.removedBytes)));
            return std::unexpected(failed.reason);
        }
        // A target that was already gone is neither a failure nor a removal; if that holds for the
        // whole list, the result is 0 bytes.
        if (!*removed)
            continue;
        removedAny = true;
        total = saturatingAdd(total, **removed);
    }
    return total;
}

std::expected<std::vector<RemovalTarget>, ActionError> RegenerableRemoval::resolveTargets(
    const ScanItem& item, const RegenerablePattern& pattern) const
{
    // Two URLs with the same canonical components refuse the whole item, as the same place would
    // otherwise become a target twice.
    std::set<std::vector<std::string>> seen;
    for (const auto& url : item.urls)
        if (!seen.insert(canonicalPathComponents(url)).second)
            return std::unexpected(ActionError::locked(Copy::noActionForItem()));
    if (item.urls.empty())
        return std::unexpected(ActionError::locked(Copy::noActionForItem()));
    // The recorded entries are matched to the URLs by index, so the lengths must agree. An empty
    // list means that no entries were recorded, and the comparison with them is left out.
    if (!item.scannedAs.empty() && item.scannedAs.size() != item.urls.size())
        return std::unexpected(changed());
    std::vector<RemovalTarget> targets;
    for (std::size_t i = 0; i < item.urls.size(); ++i) {
        const auto& url = item.urls[i];
        std::vector<std::optional<ScannedEntry>> scanned;
        if (!item.scannedAs.empty())
            scanned.push_back(item.scannedAs[i]);
        auto found = targetsForURL(url, pattern, scanned);
        if (!found)
            return std::unexpected(found.error());
        targets.insert(targets.end(), found->begin(), found->end());
    }
    return targets;
}

std::expected<std::vector<RemovalTarget>, ActionError> RegenerableRemoval::targetsForURL(
    const std::filesystem::path& url, const RegenerablePattern& pattern,
    const std::vector<std::optional<ScannedEntry>>& scanned) const
{
    if (!RegenerablePaths::stillMatches(url, pattern, roots_))
        return std::unexpected(changed());
    if (auto unchanged = requireUnchangedPaths({url}, scanned); !unchanged)
        return std::unexpected(unchanged.error());
    FileIdentity identity;
    // Absent and unknown are both refused here, since neither yields an identity to hold the later
    // steps to.
    if (lstatIdentity(url, identity) != Presence::present)
        return std::unexpected(changed());
    // Every later step is held to this identity, so it must be the scanned one.
    if (!scanned.empty() && !isScannedEntry(identity, scanned.front()))
        return std::unexpected(changed());
    const auto survey = checkedSurvey(url, identity);
    if (!survey)
        return std::unexpected(survey.error());
    if (pattern.minimumAgeDays) {
        // With a minimum of 7 days the cutoff lies 604800 seconds back. One newer time in the
        // survey refuses the URL, while a time exactly at the cutoff passes.
        const QDateTime cutoff = now_().addSecs(-qint64(*pattern.minimumAgeDays) * 86400);
        if (survey->newest > cutoff)
            return std::unexpected(changed());
    }
    std::vector<RemovalTarget> targets;
    // The targets are the children the survey listed, each pinned to the folder's identity, so an
    // entry that appears later is not deleted. An empty folder yields no targets, which is not an
    // error.
    if (pattern.removesContentsOnly) {
        for (const auto& child : survey->children)
            targets.push_back(RemovalTarget{url / child.name, url, child.identity, identity});
    } else {
        targets.push_back(RemovalTarget{url, deletingLastComponent(url), identity, std::nullopt});
    }
    const auto inUse = processes_->pidsUsing(url);
    // An unanswered in-use check refuses just as a busy item does; only a definite negative lets
    // the targets through.
    if (inUse.isUnknown()) {
        // The refusal's text has no place for what kept changing: the log keeps it.
        if (const auto& reason = inUse.reason(); reason && !reason->changed.empty())
            qCWarning(lcRemoval) << "The in-use check of" << pathText(url) << "was overtaken by changes:"
                                 << QString::fromStdString(reason->changed);
        return std::unexpected(ActionError::locked(useCheckRefusal(inUse.reason())));
    }
    if (*inUse.value())
        return std::unexpected(ActionError::locked(Copy::somethingUsingRightNow()));
    return targets;
}

std::expected<SurveyResult, ActionError> RegenerableRemoval::checkedSurvey(const std::filesystem::path& url,
                                                                           const FileIdentity& identity) const
{
    const TreeSurvey survey = hooks_.reader.survey(url);
    if (survey.is<TreeSurvey::Unreadable>())
        return std::unexpected(ActionError::locked(Copy::filesCouldNotRead()));
    if (survey.is<TreeSurvey::ForeignDevice>())
        return std::unexpected(ActionError::locked(Copy::folderHoldsAnotherDisk()));
    if (survey.is<TreeSurvey::LiveEndpoint>())
        return std::unexpected(ActionError::locked(Copy::somethingUsingRightNow()));
    const SurveyResult* result = survey.result();
    FileIdentity now;
    // Two comparisons are needed: the survey must have read the expected item, and the path must
    // still lead to it afterwards. Otherwise findings about one tree could approve the deletion of
    // another.
    if (!result || result->root != identity || lstatIdentity(url, now) != Presence::present || now != identity)
        return std::unexpected(changed());
    return *result;
}

std::expected<std::optional<std::int64_t>, RemovalFailure> RegenerableRemoval::removeTarget(
    const RemovalTarget& target) const
{
    hooks_.beforeRename(target.url);
    // Everything below happens in the folder that really lies at the parent's path, held open: a folder
    // on the way swapped for a link later on cannot send the rename or the deletion elsewhere.
    auto opened = HeldFolder::openWithoutLinks(target.parent);
    if (!opened)
        return std::unexpected(failure(changed()));
    const auto parent = std::make_shared<const HeldFolder>(std::move(*opened));
    const std::string name = lastComponent(target.url);
    // Children carry the identity of the folder being emptied. If another folder now lies at that
    // path, its entries are not the surveyed ones, even where the names match.
    if (target.pinnedParent) {
        if (FileIdentity{std::int64_t(parent->device()), std::uint64_t(parent->inode())} != *target.pinnedParent)
            return std::unexpected(failure(changed()));
        const auto entry = statusAt(parent->fd(), name.c_str());
        // A child that vanished since the survey gives an empty result. For a target without a
        // pinned parent, a missing item shows up as a failed rename instead.
        if (!entry && entry.error().error == ENOENT)
            return std::optional<std::int64_t>{};
        if (!entry)
            return std::unexpected(failure(ActionError::locked(Copy::filesCouldNotRead())));
    }
    // Measured before the rename, since nothing is left to measure after a successful deletion.
    const TreeTally before = tallyTree(target.url, hooks_.reader);
    const std::string hidden = hiddenName();
    const std::filesystem::path destination = target.parent / hidden;
    const std::int32_t renamed = hooks_.rename(ItemLocation{target.url, parent}, ItemLocation{destination, parent});
    if (renamed == EACCES || renamed == EPERM)
        return std::unexpected(failure(ActionError::locked(Copy::macOSNotAllowRemoved())));
    // Any other error, such as a missing source or a name already taken, is reported as a change
    // since the scan.
    if (renamed != 0)
        return std::unexpected(failure(changed()));
    // Compared after the rename, because only then is it settled which entry was taken; an earlier
    // check could be outdated by the time the rename ran.
    if (!statusOfSameEntry(parent->fd(), hidden.c_str(), target.identity))
        return std::unexpected(refuseSwapped(target, parent, destination));

    auto removed = removeTreeAtIfSame(parent->fd(), hidden, target.identity);
    // Only a permission error earns a second attempt, and only one: other errors would not be
    // cured by opening up folders.
    if (!removed && removed.error().isPermissionDenied()) {
        // Folders the user made read-only inside the item are opened up for their owner, as a purge does,
        // through the held folder and only while the hidden name is still the item.
        if (statusOfSameEntry(parent->fd(), hidden.c_str(), target.identity)) {
            grantOwnerAccessAt(parent->fd(), hidden, parent->device(), ::geteuid());
            removed = removeTreeAtIfSame(parent->fd(), hidden, target.identity);
        }
    }
    if (removed)
        return std::optional<std::int64_t>(before.bytes);
    // What the deletion left stays under the hidden name; later scans offer it as a leftover.
    const TreeTally after = tallyTree(destination, hooks_.reader);
    // With 1000 bytes before and 400 left, 600 are reported. If the remainder could not be read
    // completely, the figure is 0 rather than a guess, while the entry counts still tell whether
    // something went.
    const std::int64_t removedBytes = after.complete ? std::max<std::int64_t>(before.bytes - after.bytes, 0) : 0;
    return std::unexpected(RemovalFailure{after.entries < before.entries, removedBytes,
                                          ActionError::locked(Copy::macOSNotAllowRemoved())});
}

RemovalFailure RegenerableRemoval::refuseSwapped(const RemovalTarget& target,
                                                 const std::shared_ptr<const HeldFolder>& parent,
                                                 const std::filesystem::path& destination) const
{
    const auto there = statusAt(parent->fd(), lastComponent(destination).c_str());
    // Only a definite "no such file" ends here; after any other error the move back is still
    // tried.
    if (!there && there.error().error == ENOENT)
        return failure(changed()); // someone else took it away from the hidden name: nothing to put back
    // This is the same non-replacing rename, so an entry that has meanwhile taken the original
    // name is not overwritten. The move back then fails, the item stays under the hidden name, and
    // the refusal tells the user that path.
    const std::int32_t back = hooks_.rename(ItemLocation{destination, parent}, ItemLocation{target.url, parent});
    if (back == 0)
        return failure(changed());
    qCWarning(lcRemoval) << "A changed item could not be moved back from" << pathText(destination) << "to"
                         << pathText(target.url) << "error" << back;
    return failure(ActionError::locked(Copy::itemMovedAsideTo(pathText(destination))));
}

} // namespace sorvaline
