#include "system/FullDiskAccessProbe.h"

#include <cerrno>
#include <dirent.h>

namespace sorvaline {

namespace {

const std::vector<std::filesystem::path>& probeFolders()
{
    static const std::vector<std::filesystem::path> folders = {"Library/Safari", "Library/Mail"};
    return folders;
}

} // namespace

bool FullDiskAccessProbe::hasFullDiskAccess(const PlatformLayout& layout, const std::filesystem::path& home,
                                            const Lister& canList)
{
    if (!layout.hasFullDiskAccessGate)
        return true;
    for (const auto& folder : probeFolders()) {
        if (canList(home / folder))
            return true;
    }
    return false;
}

bool FullDiskAccessProbe::listsEntries(const std::filesystem::path& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    // The refusal may come only with the first read, so the listing has to be tried, not just opened.
    errno = 0;
    while (::readdir(dir) != nullptr) {
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    return listed;
}

} // namespace sorvaline
