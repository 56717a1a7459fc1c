#include "sources/PathState.h"

#include "files/DirectoryStream.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "system/DeclaredMounts.h"
#include "system/MeasureFaults.h"
#include "system/MountTable.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace sorvaline {

namespace {

std::vector<std::string> pieces(const std::filesystem::path& path)
{
    std::vector<std::string> out;
    for (const std::filesystem::path& part : path)
        if (const std::string& text = part.native(); !text.empty() && text != "/")
            out.push_back(text);
    return out;
}

std::optional<dev_t> deviceOf(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::no);
    if (!status)
        return std::nullopt;
    return status->stat.st_dev;
}

} // namespace

PathState pathState(const std::filesystem::path& url)
{
    const auto status = statusOf(url, FollowLinks::no);
    struct stat st {};
    int error = status ? 0 : status.error().error;
    if (status)
        st = status->stat;
    if (error == 0)
        if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->statEntry)
            error = faults->statEntry(url, st);
    if (error == 0)
        return PathState::exists;
    if (error == ENOENT || error == ENOTDIR)
        return PathState::missing;
    return PathState::unreadable;
}

namespace {

bool belowVolumeFolderGone(const std::filesystem::path& path, const PlatformLayout& layout)
{
    const std::vector<std::string> parts = pieces(path);
    // The most specific mount folder wins, so that nested ones may be listed in any order.
    std::optional<std::vector<std::string>> folder;
    for (const std::filesystem::path& candidate : layout.volumeMountFolders) {
        std::vector<std::string> prefix = pieces(candidate);
        if (parts.size() > prefix.size() && componentsStartWith(parts, prefix) && (!folder || prefix.size() > folder->size()))
            folder = std::move(prefix);
    }
    if (!folder)
        return false;

    std::filesystem::path mountFolder = "/";
    for (const std::string& part : *folder)
        mountFolder /= part;
    std::filesystem::path mountPoint = mountFolder / parts[folder->size()];
    if (pathState(mountPoint) != PathState::exists)
        return true;

    // Linux desktops mount removable disks one level deeper, in a folder per user; that folder lies on the
    // mount folder's own volume, the disk's folder does not.
    const bool perUserFolder = layout.mountsDisksPerUser &&
                               parts.size() > folder->size() + 1 && deviceOf(mountPoint) == deviceOf(mountFolder);
    if (!perUserFolder)
        return false;
    return pathState(mountPoint / parts[folder->size() + 1]) != PathState::exists;
}

// The path as the mount table spells mount points: resolved where it exists, else as written.
std::filesystem::path resolvedSpelling(const std::filesystem::path& path)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

bool isMountedAt(const MountTable& table, const std::filesystem::path& point)
{
    const std::filesystem::path spelled = point.lexically_normal();
    const std::filesystem::path resolved = resolvedSpelling(point);
    for (const auto& entry : table.entries())
        if (entry.mountPoint == spelled || entry.mountPoint == resolved)
            return true;
    return false;
}

} // namespace

DiskState diskStateOf(const std::filesystem::path& path, const PlatformLayout& layout, bool emptyFolderMayHoldDisk)
{
    if (belowVolumeFolderGone(path, layout))
        return DiskState::disconnected;
    if (!layout.mountTableFile)
        return DiskState::connected;
    const auto table = MountTable::read(*layout.mountTableFile);
    const auto declared = declaredMountPoints(layout.fileSystemTables, layout.mountUnitFolders);
    if (!table || !declared || !path.is_absolute())
        return DiskState::unknown;
    const std::filesystem::path normal = path.lexically_normal();
    const std::vector<std::string> parts = pieces(normal);
    for (const auto& point : *declared) {
        const std::vector<std::string> prefix = pieces(point);
        if (!prefix.empty() && componentsStartWith(parts, prefix) && !isMountedAt(*table, point))
            return DiskState::disconnected;
    }
    if (!emptyFolderMayHoldDisk)
        return DiskState::connected;
    switch (pathState(normal)) {
    case PathState::exists: return DiskState::connected;
    case PathState::unreadable: return DiskState::unknown;
    case PathState::missing: break;
    }
    // The nearest folder that is there: an empty one that is no mount may be where a disk mounted.
    std::filesystem::path nearest = normal;
    PathState state = PathState::missing;
    while (state == PathState::missing && nearest.has_relative_path()) {
        nearest = nearest.parent_path();
        state = pathState(nearest);
    }
    if (state != PathState::exists)
        return DiskState::unknown;
    const auto names = listNames(nearest, FollowLinks::no);
    if (!names)
        return DiskState::unknown;
    if (names->empty() && !isMountedAt(*table, nearest))
        return DiskState::unknown;
    return DiskState::connected;
}

bool isOnDisconnectedVolume(const std::filesystem::path& path, const PlatformLayout& layout)
{
    return diskStateOf(path, layout) == DiskState::disconnected;
}

} // namespace sorvaline
