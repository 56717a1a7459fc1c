#include "sources/FolderNames.h"

#include "system/MeasureFaults.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace sorvaline {

std::expected<std::vector<std::string>, int> readFolderNames(const std::filesystem::path& folder)
{
    // The measurer's fault seam also stands for listings, so tests can refuse a folder to root.
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->openDirectory)
        if (const int injected = faults->openDirectory(folder); injected != 0)
            return std::unexpected(injected);

    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::unexpected(errno);
    std::vector<std::string> names;
    int failure = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failure = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (failure != 0)
        return std::unexpected(failure);
    return names;
}

bool isMissingFileError(int errorNumber)
{
    // A path through a file (ENOTDIR) has nothing there either; it is no unreadable folder.
    return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

} // namespace sorvaline
