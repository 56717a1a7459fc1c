/*
 * Judges by file identity rather than by spelling whether a path may be acted on and whether two
 * places overlap. validate returns the item's chain, with the item itself first and the folders
 * above it after; overlaps and firstOverlappingPath take such chains, so two spellings of one
 * folder still meet.
 */
#include "actions/PathCheck.h"

#include "files/FileStatus.h"

#include "files/FilePaths.h"

#include <sys/stat.h>

namespace sorvaline {

std::expected<std::vector<FileIdentity>, PathRejection> PathCheck::validate(const std::filesystem::path& url) const
{
    const auto reject = [&](PathRejection::Kind kind) { return std::unexpected(PathRejection{kind, url}); };
    // A relative path names no fixed location, as a URL of another scheme would not.
    if (!url.is_absolute())
        return reject(PathRejection::Kind::protectedPath);
    if (trimmedPath(url).native() == "/")
        return reject(PathRejection::Kind::protectedPath);
    if (hasDotComponent(url))
        return reject(PathRejection::Kind::protectedPath);

    const auto chain = FileIdentity::itemChain(url);
    if (!chain)
        return reject(PathRejection::Kind::sourceMissing);

    // The set joins the chains of the home folder and the manifest, so an item is refused when it
    // is one of them or a folder above one. With home at "/home/u", "/home" is refused here but
    // "/home/u/x" is not.
    auto protectedSet = FileIdentity::resolvedChain(home);
    const auto manifestChain = FileIdentity::resolvedChain(manifestURL);
    protectedSet.insert(protectedSet.end(), manifestChain.begin(), manifestChain.end());

    // A chain of one has no folder above the item, as with a root reached under another name.
    if (chain->size() < 2)
        return reject(PathRejection::Kind::protectedPath);
    if (FileIdentity::chainContains(protectedSet, chain->front()))
        return reject(PathRejection::Kind::protectedPath);
    // A link is moved as a link, so whatever it points at is never at stake.
    if (isSymbolicLink(url))
        return *chain;
    // isVolumeRoot may be unset, in which case this check is skipped.
    if (isVolumeRoot && isVolumeRoot(url))
        return reject(PathRejection::Kind::protectedPath);
    return *chain;
}

bool PathCheck::overlaps(const std::filesystem::path& location, const std::vector<FileIdentity>& itemChain)
{
    if (itemChain.empty())
        return false;
    const auto locationChain = FileIdentity::resolvedChain(location);
    // Two directions are tested: here whether the location is the item or a folder above it, and
    // in the last line whether the item lies on the location's own chain.
    if (const auto status = statusOf(location, FollowLinks::yes);
        status && FileIdentity::chainContains(itemChain, FileIdentity::of(status->stat)))
        return true;
    return FileIdentity::chainContains(locationChain, itemChain.front());
}

std::optional<std::filesystem::path> PathCheck::firstOverlappingPath(
    const std::vector<std::filesystem::path>& urls, const std::vector<std::vector<FileIdentity>>& chains)
{
    // Returns the later path of the first clashing pair: for "/a/b", "/c", "/a" it is the last,
    // found at i = 2 and j = 0. Empty chains are skipped, since front() needs an element.
    for (std::size_t i = 0; i < chains.size() && i < urls.size(); ++i) {
        if (chains[i].empty())
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (chains[j].empty())
                continue;
            // Either path may be the outer one, so both directions are tested; the same item
            // listed twice also counts as an overlap.
            if (FileIdentity::chainContains(chains[i], chains[j].front())
                || FileIdentity::chainContains(chains[j], chains[i].front()))
                return urls[i];
        }
    }
    return std::nullopt;
}

} // namespace sorvaline
