#pragma once
// A shallow listing of a folder's names that tells a missing folder from one that cannot be read.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

// Every name but "." and "..", hidden ones included, unsorted; the errno when the folder cannot be listed.
std::expected<std::vector<std::string>, int> readFolderNames(const std::filesystem::path& folder);

// Whether a failed listing means there is nothing there (which counts as an empty folder).
bool isMissingFileError(int errorNumber);

} // namespace sorvaline
