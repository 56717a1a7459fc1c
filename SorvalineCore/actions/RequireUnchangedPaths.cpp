#include "actions/RequireUnchangedPaths.h"

#include "texts/CopyActions.h"

#include <sys/stat.h>

#include <cerrno>

namespace sorvaline {

std::expected<void, ActionError> requireUnchangedPaths(const std::vector<std::filesystem::path>& urls)
{
    for (const auto& url : urls) {
        struct stat st {};
        if (::lstat(url.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
            return std::unexpected(ActionError::locked(Copy::filesCouldNotRead()));
        }
        if (S_ISLNK(st.st_mode))
            return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
    }
    return {};
}

} // namespace sorvaline
