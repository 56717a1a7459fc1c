#include "system/FullDiskAccessProbe.h"

#include "files/DirectoryStream.h"

#include <cerrno>
#include <dirent.h>

namespace sorvaline {

const std::vector<std::filesystem::path>& FullDiskAccessProbe::probeFolders()
{
    static const std::vector<std::filesystem::path> folders = {"Library/Safari", "Library/Mail"};
    return folders;
}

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
    // The refusal may come only with the first read, so the listing has to be tried, not just opened.
    return listNames(folder, FollowLinks::yes).has_value();
}

} // namespace sorvaline
