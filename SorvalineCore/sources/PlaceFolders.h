#pragma once
// The folders (and, for a last component such as "*.log", the files) that a tool's places name on disk
// now: every "*" read from its folder, nothing reached through a link, no anchor that is not trusted.
#include "system/ToolPlace.h"

#include <filesystem>
#include <vector>

namespace sorvaline {

struct PlaceFolders {
    struct Found {
        std::filesystem::path url;
        const ToolPlace* place = nullptr;
        // The names the "*" components matched, in order.
        std::vector<std::string> matched;
    };
    std::vector<Found> found; // by place, then by name
    bool unreadable = false;  // some folder on the way exists but could not be listed

    // A place whose last component names files ("*.log") finds files too.
    static PlaceFolders of(const std::vector<ToolPlace>& places, const std::filesystem::path& home);
    // Just the paths of `of`.
    static std::vector<std::filesystem::path> urls(const std::vector<ToolPlace>& places,
                                                   const std::filesystem::path& home);
    // What an interrupted removal left beside the places' folders and files (a hidden sibling of a place's
    // last component), files and folders only, by path.
    static std::vector<std::filesystem::path> leftovers(const std::vector<ToolPlace>& places,
                                                        const std::filesystem::path& home);
};

} // namespace sorvaline
