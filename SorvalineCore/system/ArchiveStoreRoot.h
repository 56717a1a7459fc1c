#pragma once
// Where the archive store keeps its zip files by default: the Archives folder of the application's own
// folder in the user's Library. Reads nothing on disk.
#include <filesystem>

namespace sorvaline {

inline std::filesystem::path archiveStoreDefaultRoot(const std::filesystem::path& home)
{
    return home / "Library" / "Application Support" / "Sorvaline" / "Archives";
}

} // namespace sorvaline
