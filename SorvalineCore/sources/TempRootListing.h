#pragma once
// The entries and removal leftovers directly in one temporary root, or why the root could not be listed.
#include "sources/ListingFailure.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

struct TempRootListing {
    using Failure = ListingFailure;

    std::vector<std::filesystem::path> entries;   // visible folders and regular files, by name
    std::vector<std::filesystem::path> leftovers; // by name
    std::optional<Failure> failure;

    static const TempRootListing& empty();
    // No root, a missing root, a link or a non-folder all read as empty; the owner is not compared here.
    // A stop ends the listing early, with what was found so far.
    static TempRootListing read(const std::optional<std::filesystem::path>& root, const std::stop_token& stop = {});
    static TempRootListing failed(const SystemCallError& error);

    bool operator==(const TempRootListing&) const = default;
};

} // namespace sorvaline
