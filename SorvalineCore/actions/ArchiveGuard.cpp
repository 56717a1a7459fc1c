/*
 * Decides whether an item may be archived and collects the identity chain of each location for the
 * steps that follow. Checks on the item itself come first, then those on each location, and last
 * the comparison between locations. The first check that fails ends the run with its error, and no
 * chains are returned.
 */
#include "actions/ArchiveGuard.h"

#include "actions/RequireUnchangedPaths.h"
#include "files/FilePaths.h"
#include "model/FileURL.h"

namespace sorvaline {

std::expected<std::vector<std::vector<FileIdentity>>, ArchiveError> ArchiveGuard::check(const ScanItem& item) const
{
    using Kind = ArchiveError::Kind;
    if (item.safety == SafetyLevel::locked)
        return std::unexpected(ArchiveError(Kind::itemLocked));
    if (!item.action.is<ActionKind::Archive>())
        return std::unexpected(ArchiveError(Kind::notArchiveAction));
    if (item.urls.empty())
        return std::unexpected(ArchiveError(Kind::noFiles));

    // An empty scannedAs means there is no scan to compare with. Otherwise both lists are indexed
    // by the same i below, so their lengths must agree.
    if (!item.scannedAs.empty() && item.scannedAs.size() != item.urls.size())
        return std::unexpected(ArchiveError(Kind::sourceChanged, pathText(item.urls.front())));
    std::vector<std::vector<FileIdentity>> chains;
    for (std::size_t i = 0; i < item.urls.size(); ++i) {
        const auto& url = item.urls[i];
        auto chain = paths.validate(url);
        if (!chain) {
            // Any rejection other than a protected path is reported as a missing source, with the
            // path the rejection names.
            const auto kind = chain.error().kind == PathRejection::Kind::protectedPath ? Kind::protectedPath
                                                                                        : Kind::sourceMissing;
            return std::unexpected(ArchiveError(kind, pathText(chain.error().path)));
        }
        // Every later step is held to this identity, so it must be the scanned one.
        if (!item.scannedAs.empty() && !isScannedEntry(chain->front(), item.scannedAs[i]))
            return std::unexpected(ArchiveError(Kind::sourceChanged, pathText(url)));
        // The path check lets links through; an archive never packs one as the item itself.
        if (isSymbolicLink(url))
            return std::unexpected(ArchiveError(Kind::symlinkSource, pathText(url)));
        if (PathCheck::overlaps(root, *chain))
            return std::unexpected(ArchiveError(Kind::overlapsArchiveRoot, pathText(url)));
        chains.push_back(std::move(*chain));
    }
    // Needs the chains of all locations, in the same order as the urls, so it can only run after
    // the loop.
    if (const auto overlapping = PathCheck::firstOverlappingPath(item.urls, chains))
        return std::unexpected(ArchiveError(Kind::overlappingPaths, pathText(*overlapping)));
    return chains;
}

} // namespace sorvaline
