#pragma once
// Reads a small settings file that other programs write, without ever blocking on it.
#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>

namespace sorvaline {

inline constexpr std::size_t smallTextFileLimit = 1024 * 1024;

// The UTF-8 text of a regular file (a final link followed) of at most `smallTextFileLimit` bytes.
// A named pipe, a device, a folder, a larger file, invalid UTF-8 or any read failure gives none.
std::optional<QString> readSmallTextFile(const std::filesystem::path& path);

} // namespace sorvaline
