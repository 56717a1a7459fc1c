#include "sources/FolderNames.h"

#include "files/DirectoryStream.h"
#include "system/MeasureFaults.h"

#include <cerrno>

namespace sorvaline {

std::expected<std::vector<std::string>, int> readFolderNames(const std::filesystem::path& folder)
{
    // The measurer's fault seam also stands for listings, so tests can refuse a folder to root.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        if (const int injected = faults->openDirectory(folder); injected != 0)
            return std::unexpected(injected);

    auto names = listNames(folder, FollowLinks::yes);
    if (!names)
        return std::unexpected(names.error().error);
    return std::move(*names);
}

bool isMissingFileError(int errorNumber)
{
    // A path through a file (ENOTDIR) has nothing there either; it is no unreadable folder.
    return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

} // namespace sorvaline
