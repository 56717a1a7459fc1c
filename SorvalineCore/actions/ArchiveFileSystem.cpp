#include "actions/ArchiveFileSystem.h"

#include "actions/ArchiveManifest.h"
#include "files/FullSync.h"
#include "files/TreeRemoval.h"

namespace sorvaline {

const ArchiveFileSystem& ArchiveFileSystem::live()
{
    static const ArchiveFileSystem instance{
        QuarantineFileSystem::live(),
        [](const Path& url) { return removeTree(url); },
        [](const Path& url) { return fullSyncPath(url); },
        [](const std::vector<ArchiveEntry>& entries, const Path& manifest) -> std::expected<void, ArchiveError> {
            if (!ArchiveManifest::write(entries, manifest))
                return std::unexpected(ArchiveError(ArchiveError::Kind::manifestWriteFailed));
            return {};
        },
    };
    return instance;
}

} // namespace sorvaline
