#include "system/ChildNames.h"

#include "files/DirectoryStream.h"
#include "system/MeasureFaults.h"

#include "files/FileStatus.h"

#include <cerrno>

namespace sorvaline {

ChildNames childNames(const std::filesystem::path& folder)
{
    // Only a place that is really not there is empty; one that cannot be looked at is unreadable. The
    // listing itself tells the common cases apart; its status is read only when it cannot.
    const auto failed = [&folder] {
        const auto status = statusOf(folder, FollowLinks::yes);
        return ChildNames{{}, status || !status.error().isMissing()};
    };
    const MeasureFaults* faults = MeasureFaults::current();
    if (faults && faults->openDirectory && faults->openDirectory(folder) != 0)
        return failed();

    auto names = listNames(folder, FollowLinks::yes);
    if (names)
        return ChildNames{std::move(*names), false};
    if (names.error().error == ENOENT)
        return ChildNames{};
    return failed();
}

} // namespace sorvaline
