#pragma once
// Whole small files read safely: a named pipe, a device or an endless file can neither block the
// reader nor exhaust its memory.
#include "files/SystemCallError.h"

#include <QByteArray>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>

namespace sorvaline {

// The file's bytes, following a link at the path; none only when nothing is at the path (ENOENT).
// Something other than a regular file is EINVAL, a file of more than `maxBytes` EFBIG, and any other
// failure its own error: none of them blocks or reads past `maxBytes`.
std::expected<std::optional<QByteArray>, SystemCallError> readRegularFile(const std::filesystem::path& path,
                                                                          std::size_t maxBytes);

} // namespace sorvaline
