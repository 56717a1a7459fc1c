/*
 * Builds the root folder lists for the applications and for the user's files, and tests whether a
 * root shares the home's storage. Candidates come from the layout, from a listing of the home and
 * from the caller; yourFilesRoots passes them through uniqueByPath and then isOnHomeVolume.
 * isOnHomeFileSystem is a separate test that follows links and can accept a second mount of the
 * home's file system.
 */
#include "system/DiskParts.h"

#include "files/DirectoryStream.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

namespace sorvaline {

namespace {

const std::set<std::string>& skippedHomeNames()
{
    static const std::set<std::string> names = {"Library", "Applications"};
    return names;
}

// The path as one text for telling roots apart, without looking at the disk.
std::string lexicalKey(const std::filesystem::path& path)
{
    // Only the spelling is normalised: "/a/./b//" and "/a/b" both give "/a/b". The size check
    // below keeps "/" from becoming empty.
    std::string text = path.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

std::vector<std::string> DiskParts::folderNames(const std::filesystem::path& folder)
{
    return listNames(folder, FollowLinks::yes).value_or(std::vector<std::string>{});
}

std::vector<std::filesystem::path> DiskParts::appsRoots(const PlatformLayout& layout, const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> roots = layout.appRoots;
    for (const auto& folder : layout.homeAppFolders)
        roots.push_back(home / folder);
    return roots;
}

std::vector<std::filesystem::path> DiskParts::yourFilesRoots(const PlatformLayout& layout,
                                                             const std::filesystem::path& home,
                                                             const std::vector<std::filesystem::path>& otherUsers)
{
    std::vector<std::string> names = folderNames(home);
    // A hidden or skipped folder can still become a root through layout.homeUserFileFolders, which
    // is added after this filter.
    std::erase_if(names, [](const std::string& name) {
        return name.starts_with('.') || skippedHomeNames().contains(name);
    });
    // Makes the order of the home's children independent of the order the listing gave.
    std::sort(names.begin(), names.end());

    std::vector<std::filesystem::path> roots;
    for (const auto& name : names)
        roots.push_back(home / name);
    for (const auto& folder : layout.homeUserFileFolders)
        roots.push_back(home / folder);
    roots.insert(roots.end(), layout.sharedUserFolders.begin(), layout.sharedUserFolders.end());
    roots.insert(roots.end(), otherUsers.begin(), otherUsers.end());

    // Duplicates go first, so the status calls below run once per distinct path.
    roots = uniqueByPath(roots);
    std::erase_if(roots, [&](const auto& root) { return !isOnHomeVolume(root, home); });
    return roots;
}

std::vector<std::filesystem::path> DiskParts::uniqueByPath(const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::filesystem::path> out;
    std::unordered_set<std::string> seen;
    for (const auto& path : paths) {
        if (seen.insert(lexicalKey(path)).second)
            out.push_back(path);
    }
    return out;
}

bool DiskParts::isOnHomeVolume(const std::filesystem::path& root, const std::filesystem::path& home)
{
    // The link must not be followed here: followed, it would show its target's type and the
    // S_ISLNK test could not match.
    const auto entry = statusOf(root, FollowLinks::no);
    if (!entry)
        return true;
    if (S_ISLNK(entry->stat.st_mode))
        return false;
    // The home is followed, because a home that is itself a link must be judged by the device its
    // files are on.
    const auto homeStatus = statusOf(home, FollowLinks::yes);
    if (!homeStatus)
        return true;
    return entry->stat.st_dev == homeStatus->stat.st_dev;
}

bool DiskParts::isOnHomeFileSystem(const std::filesystem::path& root, const std::filesystem::path& home,
                                   const std::optional<MountTable>& mounts)
{
    const auto entry = statusOf(root, FollowLinks::yes);
    const auto homeStatus = statusOf(home, FollowLinks::yes);
    if (!entry || !homeStatus)
        return true;
    if (entry->stat.st_dev == homeStatus->stat.st_dev)
        return true;
    // Different device numbers do not settle it, since one file system can show several (btrfs
    // subvolumes do). Only the mount table can tell, so without one the answer is no.
    if (!mounts)
        return false;
    // Mounts are looked up by path, so links are resolved first; a path that cannot be resolved is
    // looked up as given.
    const auto resolved = [](const std::filesystem::path& path) { return resolvedPath(path).value_or(path); };
    const MountTable::Entry* rootMount = mounts->holding(resolved(root));
    const MountTable::Entry* homeMount = mounts->holding(resolved(home));
    return rootMount && homeMount && MountTable::sameFileSystem(*rootMount, *homeMount);
}

} // namespace sorvaline
