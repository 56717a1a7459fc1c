#include "system/ChildNames.h"

#include "files/DirectoryStream.h"
#include "system/MeasureFaults.h"

#include "files/FileStatus.h"

namespace sorvaline {

ChildNames childNames(const std::filesystem::path& folder)
{
    if (const auto status = statusOf(folder, FollowLinks::yes); !status) {
        // Only a place that is really not there is empty; one that cannot be looked at is unreadable.
        return ChildNames{{}, !status.error().isMissing()};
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
