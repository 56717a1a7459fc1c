#pragma once
// Decides whether a location named by an item may be moved at all: never "/", dotted paths, the home
// folder, the store's manifest or a folder above either, nor a volume root. Sameness and nesting are
// decided by file identity, never by spelling.
#include "actions/PathRejection.h"
#include "files/FileIdentity.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace sorvaline {

struct PathCheck {
    std::filesystem::path home;
    std::filesystem::path manifestURL;
    std::function<bool(const std::filesystem::path&)> isVolumeRoot;

    // The location's identity chain (element 0 is the location itself, a final link not followed).
    std::expected<std::vector<FileIdentity>, PathRejection> validate(const std::filesystem::path& url) const;

    // The location is the item, lies inside it, or holds it. `itemChain` must not be empty.
    static bool overlaps(const std::filesystem::path& location, const std::vector<FileIdentity>& itemChain);

    // The later URL of the first pair that is equal or nested; none when no two overlap.
    static std::optional<std::filesystem::path> firstOverlappingPath(
        const std::vector<std::filesystem::path>& urls, const std::vector<std::vector<FileIdentity>>& chains);
};

} // namespace sorvaline
