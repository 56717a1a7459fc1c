#pragma once
// Writes every byte to a descriptor, retrying short and interrupted writes, so callers that build
// durable files share one loop.
#include "files/SystemCallError.h"

#include <cstddef>
#include <expected>

namespace sorvaline {

// A write that makes no progress counts as EIO.
std::expected<void, SystemCallError> writeAll(int fd, const char* data, std::size_t size);

} // namespace sorvaline
