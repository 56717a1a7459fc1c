/*
 * Decides whether an item may go to the quarantine as a whole. Tests on the item alone come first;
 * then each location passes the path check, the comparison with what the scan saw, the root lookup
 * and the overlap test against that root. Overlap among the locations comes last because it needs
 * the identity chains of all of them. The first refusal ends the check, so a caller gets one error
 * or a full list, never a part.
 */
#include "actions/QuarantineGuard.h"

#include "actions/PathCheck.h"
#include "actions/RequireUnchangedPaths.h"
#include "model/FileURL.h"

namespace sorvaline {

std::expected<std::vector<std::filesystem::path>, QuarantineError> QuarantineGuard::check(const ScanItem& item, std::vector<FileIdentity>* checked) const
{
    using Kind = QuarantineError::Kind;
    if (item.safety == SafetyLevel::locked)
        return std::unexpected(QuarantineError{Kind::itemLocked});
    if (!item.action.is<ActionKind::Quarantine>())
        return std::unexpected(QuarantineError{Kind::notQuarantineAction});
    if (item.urls.empty())
        return std::unexpected(QuarantineError{Kind::noFiles});

    const PathCheck pathCheck{home, manifestURL, fileSystem.isVolumeRoot};
    std::vector<std::vector<FileIdentity>> chains;
    std::vector<std::filesystem::path> roots;
    // Without recorded identities the comparison below is skipped. Otherwise the two lists are
    // paired by index, so unequal lengths leave no valid pairing and are refused before any
    // indexing.
    if (!item.scannedAs.empty() && item.scannedAs.size() != item.urls.size())
        return std::unexpected(QuarantineError{Kind::sourceMissing, pathText(item.urls.front())});
    for (std::size_t i = 0; i < item.urls.size(); ++i) {
        const auto& url = item.urls[i];
        auto chain = pathCheck.validate(url);
        if (!chain) {
            const auto kind = chain.error().kind == PathRejection::Kind::protectedPath ? Kind::protectedPath
                                                                                        : Kind::sourceMissing;
            return std::unexpected(QuarantineError{kind, pathText(chain.error().path)});
        }
        // Another entry under the scanned name is not what the user chose: the scanned one is gone.
        if (!item.scannedAs.empty() && !isScannedEntry(chain->front(), item.scannedAs[i]))
            return std::unexpected(QuarantineError{Kind::sourceMissing, pathText(url)});
        auto root = quarantineRoot(url);
        if (!root) {
            // A lookup that already failed with a quarantine error keeps it; any other error
            // becomes rootUnavailable for this location.
            if (const auto* refused = std::get_if<QuarantineError>(&root.error()))
                return std::unexpected(*refused);
            return std::unexpected(QuarantineError{Kind::rootUnavailable, pathText(url)});
        }
        // Must run before the chain is moved away below, since overlaps needs a chain that is not
        // empty.
        if (PathCheck::overlaps(*root, *chain))
            return std::unexpected(QuarantineError{Kind::overlapsQuarantineRoot, pathText(url)});
        chains.push_back(std::move(*chain));
        roots.push_back(std::move(*root));
    }
    if (const auto overlapping = PathCheck::firstOverlappingPath(item.urls, chains))
        return std::unexpected(QuarantineError{Kind::overlappingPaths, pathText(*overlapping)});
    // Filled only after the last check, so a refusal leaves the caller's vector as it was. The
    // order matches item.urls.
    if (checked) {
        checked->clear();
        for (const auto& chain : chains)
            checked->push_back(chain.front());
    }
    return roots;
}

} // namespace sorvaline
