#include "sources/FolderNames.h"

#include "files/DirectoryStream.h"
#include "system/MeasureFaults.h"

namespace sorvaline {

std::expected<std::vector<std::string>, SystemCallError> readFolderNames(const std::filesystem::path& folder)
{
    // The measurer's fault seam also stands for listings, so tests can refuse a folder to root.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        if (const int injected = faults->openDirectory(folder); injected != 0)
            return std::unexpected(SystemCallError{"openat", injected});

    return listNames(folder, FollowLinks::yes);
}

} // namespace sorvaline
