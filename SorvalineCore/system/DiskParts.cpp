#include "system/DiskParts.h"

#include "files/DirectoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

namespace sorvaline {

namespace {

std::string standardizedPath(const std::filesystem::path& path)
{
    std::string text = path.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

const std::set<std::string>& DiskParts::skippedHomeNames()
{
    static const std::set<std::string> names = {"Library", "Applications"};
    return names;
}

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
    std::erase_if(names, [](const std::string& name) {
        return name.starts_with('.') || skippedHomeNames().contains(name);
    });
    std::sort(names.begin(), names.end());

    std::vector<std::filesystem::path> roots;
    for (const auto& name : names)
        roots.push_back(home / name);
    for (const auto& folder : layout.homeUserFileFolders)
        roots.push_back(home / folder);
    roots.insert(roots.end(), layout.sharedUserFolders.begin(), layout.sharedUserFolders.end());
    roots.insert(roots.end(), otherUsers.begin(), otherUsers.end());

    roots = uniqueByPath(roots);
    std::erase_if(roots, [&](const auto& root) { return !isOnHomeVolume(root, home); });
    return roots;
}

std::vector<std::filesystem::path> DiskParts::uniqueByPath(const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::filesystem::path> out;
    std::unordered_set<std::string> seen;
    for (const auto& path : paths) {
        if (seen.insert(standardizedPath(path)).second)
            out.push_back(path);
    }
    return out;
}

bool DiskParts::isOnHomeVolume(const std::filesystem::path& root, const std::filesystem::path& home)
{
    struct stat entry {};
    if (::lstat(root.c_str(), &entry) != 0)
        return true;
    if (S_ISLNK(entry.st_mode))
        return false;
    struct stat homeStat {};
    if (::stat(home.c_str(), &homeStat) != 0)
        return true;
    return entry.st_dev == homeStat.st_dev;
}

bool DiskParts::isOnHomeFileSystem(const std::filesystem::path& root, const std::filesystem::path& home,
                                   const std::optional<MountTable>& mounts)
{
    struct stat entry {};
    struct stat homeStat {};
    if (::stat(root.c_str(), &entry) != 0 || ::stat(home.c_str(), &homeStat) != 0)
        return true;
    if (entry.st_dev == homeStat.st_dev)
        return true;
    if (!mounts)
        return false;
    const auto resolved = [](const std::filesystem::path& path) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        return real ? std::filesystem::path(real.get()) : path;
    };
    const MountTable::Entry* rootMount = mounts->holding(resolved(root));
    const MountTable::Entry* homeMount = mounts->holding(resolved(home));
    return rootMount && homeMount && MountTable::sameFileSystem(*rootMount, *homeMount);
}

} // namespace sorvaline
