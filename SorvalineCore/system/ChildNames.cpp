#include "system/ChildNames.h"

#include "files/DirectoryStream.h"
#include "system/MeasureFaults.h"

#include <sys/stat.h>

#include <cerrno>

namespace sorvaline {

ChildNames childNames(const std::filesystem::path& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // Only a place that is really not there is empty; one that cannot be looked at is unreadable.
        return ChildNames{{}, errno != ENOENT && errno != ENOTDIR};
    }
    const MeasureFaults* faults = MeasureFaults::current();
    if (faults && faults->openDirectory && faults->openDirectory(folder) != 0)
        return ChildNames{{}, true};

    auto names = listNames(folder, FollowLinks::yes);
    if (!names)
        return ChildNames{{}, true};
    return ChildNames{std::move(*names), false};
}

} // namespace sorvaline
