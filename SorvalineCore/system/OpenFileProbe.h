#pragma once
// What kind of file-system object a path names, without following a final symbolic link.
#include <filesystem>

namespace sorvaline::OpenFileProbe {

enum class PathKind { directory, regularFile, other, missing };

// lstat of the path; any failure is `missing`.
PathKind pathKind(const std::filesystem::path& path);

} // namespace sorvaline::OpenFileProbe
