// Archiving an item: zips first, verified and made durable, originals deleted only after the manifest
// says so, and every state on disk before the next step.
#include "actions/ArchiveStore.h"

#include "actions/ArchiveTreeNode.h"
#include "files/HeldFolder.h"
#include "files/SameEntry.h"
#include "model/FileURL.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace sorvaline {

namespace {

using Trees = std::vector<std::vector<ArchiveTreeNode>>;

// The location is still the file that was planned, and its tree is the one first taken.
bool unchanged(const ArchiveMember& member, const std::vector<ArchiveTreeNode>& tree)
{
    // The entry itself is examined, not what a link points to, so a symbolic link put in the
    // item's place shows another identity and fails here, before the tree is walked again.
    const auto status = statusOf(member.original, FollowLinks::no);
    if (!status || !(FileIdentity::of(status->stat) == member.identity))
        return false;
    // A snapshot that cannot be taken counts as a change, so callers stop instead of deleting
    // something they could not compare.
    const auto fresh = ArchiveTreeNode::snapshot(member.original, ".");
    return fresh && *fresh == tree;
}

// The member is still the entry of that name in the folder held for it.
bool isHeldThere(const ArchiveMember& member, const HeldFolder& parent)
{
    return bool(statusOfSameEntry(parent.fd(), lastComponent(member.original).c_str(), member.identity));
}

// Gives the path a restore will look for inside the extraction folder. A folder keeps just its own
// name, so "/a/b" gives "b"; anything else is prefixed with its parent's name, so "/a/b/c.txt"
// gives "b/c.txt".
QString contentPathOf(const std::filesystem::path& location)
{
    const std::string name = lastComponent(location);
    if (const auto status = statusOf(location, FollowLinks::no); status && status->isDirectory())
        return QString::fromStdString(name);
    return QString::fromStdString(lastComponent(deletingLastComponent(location)) + "/" + name);
}

// Looks at the members from index `from` onward; the callers pass the index at which deleting
// stopped. A dangling link still counts as present.
std::vector<std::filesystem::path> stillOnDisk(const std::vector<ArchiveMember>& members, std::size_t from)
{
    std::vector<std::filesystem::path> remaining;
    for (std::size_t i = from; i < members.size(); ++i) {
        if (statusOf(members[i].original, FollowLinks::no))
            remaining.push_back(members[i].original);
    }
    return remaining;
}

QStringList pathTexts(const std::vector<std::filesystem::path>& paths)
{
    QStringList texts;
    for (const auto& path : paths)
        texts.push_back(pathText(path));
    return texts;
}

} // namespace

std::expected<ArchiveEntry, ArchiveStore::OperationError> ArchiveStore::archive(const ScanItem& item)
{
    auto busy = markBusy();
    if (!busy)
        return std::unexpected(busy.error());
    // Must be read before the root is created further down, because the missing folders decide
    // which parent folders are flushed later.
    const auto missingRoot = missingDirectories(root_);
    auto lease = beginOperation();
    if (!lease)
        return std::unexpected(lease.error());
    auto archived = archiveUnderLease(item, missingRoot);
    (*lease)->release();
    if (!archived)
        return std::unexpected(archived.error());
    return std::move(*archived);
}

std::expected<ArchiveEntry, ArchiveError>
ArchiveStore::archiveUnderLease(const ScanItem& item, const std::vector<std::filesystem::path>& missingRoot)
{
    using Kind = ArchiveError::Kind;
    auto chains = guardian_.check(item);
    if (!chains)
        return std::unexpected(chains.error());

    // Taken before packing and kept in the order of `item.urls`. The same trees are compared after
    // packing and again just before each removal, so a change at either point is noticed.
    Trees trees;
    for (const auto& location : item.urls) {
        auto tree = ArchiveTreeNode::snapshot(location, ".");
        if (!tree)
            return std::unexpected(tree.error());
        trees.push_back(std::move(*tree));
    }

    ArchiveEntry entry;
    entry.id = QUuid::createUuid();
    entry.itemID = item.id;
    entry.title = item.title;
    // Fractions of a second are dropped: 12:00:00.750 is recorded as 12:00:00.
    entry.createdAt = QDateTime::fromSecsSinceEpoch(now_().toSecsSinceEpoch(), Qt::UTC);
    entry.archiveURL = trimmedPath(root_) / entry.idText().toStdString();
    entry.bytesBefore = item.size;
    entry.state = ArchiveEntryState::pending;
    for (std::size_t i = 0; i < item.urls.size(); ++i) {
        const auto& location = item.urls[i];
        ArchiveMember member;
        member.original = location;
        // The index keeps the names apart when locations share a last component: two folders
        // called "cache" become "0-cache.zip" and "1-cache.zip".
        member.zipName = QString::number(i) + u'-' + QString::fromStdString(lastComponent(location)) + QStringLiteral(".zip");
        member.contentPath = contentPathOf(location);
        member.identity = (*chains)[i].front();
        // The number of nodes in the snapshot is what the finished zip is verified against.
        member.entryCount = std::int64_t(trees[i].size());
        entry.members.push_back(std::move(member));
    }
    const QString rootText = pathText(root_);
    const auto firstPath = pathText(entry.members.front().original);

    if (!createFolders(root_, 0700))
        return std::unexpected(ArchiveError(Kind::rootUnavailable, rootText));
    // A restore puts each location back by a rename from beside its zip, which never crosses file
    // systems: a location on another one is refused while all of its files are still in place.
    for (const auto& member : entry.members) {
        const auto same = fileSystem_.base.sameVolume(deletingLastComponent(trimmedPath(member.original)), root_);
        if (!same || !*same)
            return std::unexpected(ArchiveError(Kind::sourceOnAnotherDisk, pathText(member.original)));
    }
    // Recorded before its folder is made: a kill in between leaves an entry the repair at open withdraws,
    // never a folder no entry owns.
    auto pendingList = snapshotEntries();
    pendingList.push_back(entry);
    if (auto committed = commitManifest(pendingList); !committed)
        return std::unexpected(committed.error());
    const std::filesystem::path folder = entry.archiveURL;
    if (!makeFolderAt(AT_FDCWD, folder.c_str(), 0700)) {
        // Whatever stands at that name was not made here, so only the record is taken back.
        (void)commitManifest(withoutEntry(entry.id));
        return std::unexpected(ArchiveError(Kind::rootUnavailable, rootText));
    }
    // Gives up the whole entry, so it may be used only while every original is still in place. It
    // captures `entry` by reference and therefore discards it in whatever state it has by then.
    const auto withdraw = [&](ArchiveError error) -> std::expected<ArchiveEntry, ArchiveError> {
        discardEntry(entry);
        return std::unexpected(std::move(error));
    };

    const auto zipOf = [&](const ArchiveMember& member) { return folder / member.zipName.toStdString(); };
    for (const auto& member : entry.members) {
        // A tool that could not be run and one that ended with a nonzero status are treated alike.
        const auto made = tool_.create(member.original, zipOf(member));
        if (!made || made->status != 0)
            return withdraw(ArchiveError(Kind::zipFailed, pathText(member.original)));
    }

    // Iterates by mutable reference because the stamp is stored in the entry. It has to be there
    // before the manifest is next committed, and the deletion loop compares each zip with it.
    for (auto& member : entry.members) {
        const auto zip = zipOf(member);
        if (!tool_.verify(zip, member.entryCount))
            return withdraw(ArchiveError(Kind::verifyFailed, pathText(member.original)));
        const auto status = statusOf(zip, FollowLinks::no);
        if (!status || !S_ISREG(status->stat.st_mode))
            return withdraw(ArchiveError(Kind::verifyFailed, pathText(member.original)));
        const struct stat& st = status->stat;
        member.zip = ArchiveZipStamp{FileIdentity::of(st), st.st_size, std::int64_t(st.st_mtim.tv_sec),
                                     std::int64_t(st.st_mtim.tv_nsec)};
    }

    // Runs once all zips exist: an item altered while it was being packed may differ from its zip,
    // so the entry is withdrawn with the originals untouched.
    for (std::size_t i = 0; i < entry.members.size(); ++i) {
        if (!unchanged(entry.members[i], trees[i]))
            return withdraw(ArchiveError(Kind::sourceChanged, pathText(entry.members[i].original)));
    }

    // The zips and the folders that name them must reach the disk before any original goes;
    // otherwise a power loss could keep the deletion and lose the copy.
    for (const auto& member : entry.members) {
        if (!fileSystem_.flush(zipOf(member)))
            return withdraw(ArchiveError(Kind::zipNotDurable, pathText(member.original)));
    }
    // A new file or folder is durable only once the folder listing it is flushed too. With root
    // "/a/b/c", where "/a/b" and "/a/b/c" were missing, the list is the entry folder, "/a/b/c",
    // "/a/b", "/a/b" again and "/a"; the repeat is skipped below.
    std::vector<std::filesystem::path> folders{folder, root_, deletingLastComponent(trimmedPath(root_))};
    for (auto created = missingRoot.rbegin(); created != missingRoot.rend(); ++created)
        folders.push_back(deletingLastComponent(*created));
    std::vector<std::filesystem::path> flushed;
    for (const auto& candidate : folders) {
        const auto standardized = standardizedPath(trimmedPath(candidate));
        if (std::find(flushed.begin(), flushed.end(), standardized) != flushed.end())
            continue;
        flushed.push_back(standardized);
        if (!fileSystem_.flush(candidate))
            return withdraw(ArchiveError(Kind::zipNotDurable, firstPath));
    }

    // Committed before the first removal, so a run interrupted from here on can be told from one
    // still packing, whose entry is pending.
    entry.state = ArchiveEntryState::deleting;
    if (auto committed = commitManifest(replacingEntry(entry)); !committed)
        return withdraw(committed.error());

    // Deleting the originals, one member after the other.
    std::vector<std::filesystem::path> remaining;
    bool nothingDeleted = false;
    // A failed check on the first member withdraws the entry, since nothing is gone yet. On a
    // later one the loop stops and keeps the entry: if the second of three has changed, the first
    // is already deleted and the other two are reported as remaining.
    for (std::size_t i = 0; i < entry.members.size(); ++i) {
        const auto& member = entry.members[i];
        // Removed from the folder that really lies at the parent's path, and only while the item there is
        // the one checked: a folder swapped for a link on the way never sends the removal elsewhere.
        auto parent = HeldFolder::openWithoutLinks(deletingLastComponent(trimmedPath(member.original)));
        if (!parent || !unchanged(member, trees[i]) || !isHeldThere(member, *parent)) {
            if (i == 0)
                return withdraw(ArchiveError(Kind::sourceChanged, pathText(member.original)));
            remaining = stillOnDisk(entry.members, i);
            break;
        }
        // Checked again right before each removal, because the zip is about to become the only
        // copy.
        if (!ArchiveFolderChecks::matchesStamp(member, zipOf(member))) {
            if (i == 0)
                return withdraw(ArchiveError(Kind::zipChanged, pathText(member.original)));
            remaining = stillOnDisk(entry.members, i);
            break;
        }
        const ItemLocation location{member.original, std::make_shared<const HeldFolder>(std::move(*parent)),
                                    member.identity};
        // Unlike the checks above, a failed removal never withdraws the entry, even for the first
        // member: part of a folder may already be gone and exist only in the zip.
        if (!fileSystem_.remove(location)) {
            if (i == 0) {
                bool allUnchanged = true;
                // Only when every tree still matches its snapshot may the failure be reported as
                // having deleted nothing.
                for (std::size_t j = 0; j < entry.members.size(); ++j)
                    allUnchanged = allUnchanged && unchanged(entry.members[j], trees[j]);
                nothingDeleted = allUnchanged;
            }
            remaining = stillOnDisk(entry.members, i);
            break;
        }
    }

    // `remaining` is empty when every member was removed; otherwise it lists the originals still
    // on disk.
    const auto finished = checks_.finishedEntry(entry, remaining);
    if (!commitManifest(replacingEntry(finished)))
        return std::unexpected(ArchiveError(Kind::archivedButNotRecorded, firstPath));
    // The errors from here on leave the entry in the manifest. `nothingDeleted` is tested before
    // the general case because `remaining` is normally filled then too, and the more exact answer
    // would be lost.
    if (finished.state == ArchiveEntryState::incomplete)
        return std::unexpected(ArchiveError(Kind::archiveIncomplete));
    if (nothingDeleted)
        return std::unexpected(ArchiveError(Kind::nothingDeleted, pathTexts(remaining)));
    if (!remaining.empty())
        return std::unexpected(ArchiveError(Kind::originalsRemain, pathTexts(remaining)));
    return finished;
}

} // namespace sorvaline
