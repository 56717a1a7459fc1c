#pragma once
// Whether a listed folder is, lies inside, or contains one of the folders another source claims.
#include <filesystem>
#include <vector>

namespace sorvaline {

// Compared on standardized path components in lower case: one list a prefix of the other.
bool overlapsAny(const std::filesystem::path& url, const std::vector<std::filesystem::path>& claimed);

} // namespace sorvaline
