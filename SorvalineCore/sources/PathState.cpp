#include "sources/PathState.h"

#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "system/MeasureFaults.h"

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

bool isOnDisconnectedVolume(const std::filesystem::path& path, const PlatformLayout& layout)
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

} // namespace sorvaline
