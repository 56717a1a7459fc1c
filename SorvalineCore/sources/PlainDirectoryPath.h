#pragma once
// Whether a path below a base folder is made of real folders only: nothing missing, no file and no
// symbolic link at any step.
#include <filesystem>
#include <string_view>

namespace sorvaline {

// `relativePath` is split at "/", empty pieces dropped; no pieces at all gives false.
bool isPlainDirectoryPath(std::string_view relativePath, const std::filesystem::path& base);

} // namespace sorvaline
