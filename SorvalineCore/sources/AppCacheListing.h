#pragma once
// The cache folders of Library/Caches and of the sandboxed applications' containers, grouped by what
// may be done with them; folders other sources report are left out.
#include "sources/CacheFolder.h"
#include "sources/ListingFailure.h"
#include "system/PlatformLayout.h"

#include <QSet>
#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvaline {

struct AppCacheListing {
    using Failure = ListingFailure;

    std::vector<CacheFolder> folders;
    std::vector<std::filesystem::path> leftovers; // moved aside by an interrupted removal
    std::vector<std::filesystem::path> apple;     // managed by macOS itself
    std::optional<Failure> failure;

    static const AppCacheListing& empty();

    // A stop ends the listing early, with what was found so far.
    static AppCacheListing libraryCaches(const std::filesystem::path& home, const std::stop_token& stop = {});
    static AppCacheListing containers(const std::filesystem::path& home, const std::stop_token& stop = {});
    static AppCacheListing merged(const AppCacheListing& libraryCaches, const AppCacheListing& containers);
    // The folders of one cache folder, those overlapping a claimed folder left out.
    static AppCacheListing cacheFolder(const std::filesystem::path& caches, const std::vector<std::filesystem::path>& claimed,
                                       const std::stop_token& stop = {});
    // Both listings where the layout's tools keep their caches: the catalogues' places (libraryCaches and
    // containers), or the layout's cache folder and the sandboxed apps' own cache folders.
    static AppCacheListing ofLayout(const std::filesystem::path& home, const PlatformLayout& layout,
                                    const std::stop_token& stop = {});

    struct Names {
        std::vector<std::string> names; // unsorted
        std::optional<Failure> failure;
    };
    // A missing folder reads as an empty one.
    static Names readNames(const std::filesystem::path& folder);

    bool operator==(const AppCacheListing&) const = default;
};

} // namespace sorvaline
