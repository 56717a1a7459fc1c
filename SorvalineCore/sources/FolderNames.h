#pragma once
// A shallow listing of a folder's names that tells a missing folder from one that cannot be read.
#include "files/SystemCallError.h"

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

// Every name but "." and "..", hidden ones included, unsorted; the failure when the folder cannot be
// listed, of which one that `isMissing` means there is nothing there (which counts as an empty folder).
std::expected<std::vector<std::string>, SystemCallError> readFolderNames(const std::filesystem::path& folder);

} // namespace sorvaline
