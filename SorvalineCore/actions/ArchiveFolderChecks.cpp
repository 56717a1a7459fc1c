/*
 * Decides from the disk whether an entry's folder and zips are still the ones the manifest
 * recorded. verifiedArchiveFolder comes first, because zip paths are built on the resolved folder
 * it returns; zipURL and matchesStamp then judge each member. finishedEntry combines them into the
 * state an entry settles in.
 */
#include "actions/ArchiveFolderChecks.h"

#include "files/FileStatus.h"

#include "files/FilePaths.h"

#include <sys/stat.h>

#include <limits>

namespace sorvaline {

namespace {

// Follows links, so a root reached through a link has the same identity as the directory behind
// it.
std::optional<FileIdentity> statIdentity(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::yes);
    if (!status)
        return std::nullopt;
    return FileIdentity::of(status->stat);
}

// A slash or a dot name would lead out of the entry's folder, and "restore" is the subfolder a
// restore works in.
bool isPlainZipName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && name != u"restore" && !name.contains(u'/');
}

} // namespace

std::optional<std::filesystem::path> ArchiveFolderChecks::verifiedArchiveFolder(const ArchiveEntry& entry) const
{
    const std::string idText = entry.idText().toStdString();
    const std::filesystem::path expected = root / idText;
    // The recorded path is only compared; everything after this works on the path built from root
    // and id.
    if (standardizedPath(trimmedPath(entry.archiveURL)) != standardizedPath(trimmedPath(expected)))
        return std::nullopt;
    if (!isRealDirectory(expected))
        return std::nullopt;
    const auto rootIdentity = statIdentity(root);
    if (!rootIdentity)
        return std::nullopt;
    const auto real = resolvedPath(expected);
    if (!real || lastComponent(*real) != idText)
        return std::nullopt;
    // Compares parents by identity rather than by text, so a linked root still passes. An
    // unreadable parent gives nullopt, which differs from the root's identity and fails too.
    if (statIdentity(deletingLastComponent(*real)) != rootIdentity)
        return std::nullopt;
    return real;
}

std::optional<std::filesystem::path> ArchiveFolderChecks::zipURL(const ArchiveMember& member,
                                                                 const std::filesystem::path& folder)
{
    if (!isPlainZipName(member.zipName))
        return std::nullopt;
    const std::filesystem::path zip = folder / member.zipName.toStdString();
    if (!hasFileType(zip, S_IFREG))
        return std::nullopt;
    return zip;
}

bool ArchiveFolderChecks::matchesStamp(const ArchiveMember& member, const std::filesystem::path& zip)
{
    // The comparison below dereferences the stamp and both times, so it depends on this check.
    if (!member.zip || !member.zip->modifiedSeconds || !member.zip->modifiedNanoseconds)
        return false;
    const auto status = statusOf(zip, FollowLinks::no);
    if (!status || !S_ISREG(status->stat.st_mode))
        return false;
    const struct stat& st = status->stat;
    const ArchiveZipStamp& stamp = *member.zip;
    return FileIdentity::of(st) == stamp.identity && std::int64_t(st.st_size) == stamp.size
        && std::int64_t(st.st_mtim.tv_sec) == *stamp.modifiedSeconds
        && std::int64_t(st.st_mtim.tv_nsec) == *stamp.modifiedNanoseconds;
}

std::optional<ArchiveMember> ArchiveFolderChecks::firstDamagedMember(const ArchiveEntry& entry) const
{
    const auto folder = verifiedArchiveFolder(entry);
    if (!folder) {
        // With no members there is none to name, so nullopt here does not prove the folder good.
        if (entry.members.empty())
            return std::nullopt;
        return entry.members.front();
    }
    for (const auto& member : entry.members) {
        const auto zip = zipURL(member, *folder);
        if (!zip || !matchesStamp(member, *zip))
            return member;
    }
    return std::nullopt;
}

ArchiveEntry ArchiveFolderChecks::finishedEntry(const ArchiveEntry& entry,
                                                const std::vector<std::filesystem::path>& remaining) const
{
    ArchiveEntry settled = entry;
    settled.remainingOriginals = remaining;
    const auto folder = verifiedArchiveFolder(entry);
    // Members and folder are tested separately because firstDamagedMember answers nullopt for an
    // entry without members. bytesAfter keeps its old value on this path.
    if (entry.members.empty() || firstDamagedMember(entry) || !folder) {
        settled.state = ArchiveEntryState::incomplete;
        return settled;
    }
    std::vector<std::filesystem::path> zips;
    for (const auto& member : entry.members)
        if (auto zip = zipURL(member, *folder))
            zips.push_back(std::move(*zip));
    settled.state = ArchiveEntryState::committed;
    settled.bytesAfter = totalSize(zips);
    return settled;
}

std::int64_t ArchiveFolderChecks::totalSize(const std::vector<std::filesystem::path>& urls)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t total = 0;
    for (const auto& url : urls) {
        const auto status = statusOf(url, FollowLinks::no);
        if (!status)
            continue;
        const std::int64_t size = status->stat.st_size;
        // Stops at the maximum instead of overflowing: with total at max - 10 and a size of 25, 25
        // exceeds the 10 left, so total becomes max.
        total = size > max - total ? max : total + size;
    }
    return total;
}

} // namespace sorvaline
