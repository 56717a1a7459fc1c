/*
 * Wires the archive store's file operations to the real disk in a function-local static, which C++
 * initialises once even when threads race.
 */
#include "actions/ArchiveFileSystem.h"

#include "actions/ArchiveManifest.h"
#include "files/FilePaths.h"
#include "files/FullSync.h"
#include "files/TreeRemoval.h"

namespace sorvaline {

const ArchiveFileSystem& ArchiveFileSystem::live()
{
    static const ArchiveFileSystem instance{
        QuarantineFileSystem::live(),
        [](const ItemLocation& item) -> std::expected<void, SystemCallError> {
            if (!item.folder)
                return removeTree(item.path);
            const std::string name = lastComponent(item.path);
            // Without a recorded identity, the name inside the held folder alone decides what
            // goes.
            if (!item.identity)
                return removeTreeAt(item.folder->fd(), name);
            return removeTreeAtIfSame(item.folder->fd(), name, *item.identity);
        },
        [](const Path& url) { return fullSyncPath(url); },
        [](const std::vector<ArchiveEntry>& entries, const Path& manifest) -> std::expected<void, ArchiveError> {
            // The system error is dropped here; callers learn only that the manifest was not
            // written.
            if (!ArchiveManifest::write(entries, manifest))
                return std::unexpected(ArchiveError(ArchiveError::Kind::manifestWriteFailed));
            return {};
        },
    };
    return instance;
}

} // namespace sorvaline
