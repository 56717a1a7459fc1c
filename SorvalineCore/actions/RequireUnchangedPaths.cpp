#include "actions/RequireUnchangedPaths.h"

#include "files/FileStatus.h"
#include "files/FolderWithoutLinks.h"
#include "files/FilePaths.h"
#include "texts/CopyActions.h"

#include <sys/stat.h>

#include <cerrno>

namespace sorvaline {

namespace {

// Gone, or something other than a folder now on the way: what the scan saw is not there any more.
bool isChangedError(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

} // namespace

bool isScannedEntry(const FileIdentity& identity, const std::optional<ScannedEntry>& scanned)
{
    return scanned && identity.device == scanned->device && identity.inode == scanned->inode;
}

std::expected<void, ActionError> requireUnchangedPaths(const std::vector<std::filesystem::path>& urls,
                                                       const std::vector<std::optional<ScannedEntry>>& scannedAs)
{
    if (!scannedAs.empty() && scannedAs.size() != urls.size())
        return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const auto& url = urls[i];
        const auto trimmed = trimmedPath(url);
        const std::string name = lastComponent(trimmed);
        // The folders on the way are opened without following a link: a parent swapped for a link to a
        // look-alike folder would otherwise pass for the folder the scan saw.
        auto parent = openFolderWithoutLinks(deletingLastComponent(trimmed));
        if (!parent) {
            if (isChangedError(parent.error().error) || parent.error().error == EINVAL)
                return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
            return std::unexpected(ActionError::locked(Copy::filesCouldNotRead()));
        }
        const auto status = statusAt(parent->get(), name.c_str(), FollowLinks::no);
        if (!status) {
            if (isChangedError(status.error().error))
                return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
            return std::unexpected(ActionError::locked(Copy::filesCouldNotRead()));
        }
        if (S_ISLNK(status->stat.st_mode))
            return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
        // A folder made under the scanned name after the scan is not the one the user saw.
        if (!scannedAs.empty() && !isScannedEntry(FileIdentity::of(status->stat), scannedAs[i]))
            return std::unexpected(ActionError::locked(Copy::itemChangedSinceScan()));
    }
    return {};
}

} // namespace sorvaline
