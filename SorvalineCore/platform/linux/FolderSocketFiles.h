#pragma once
// The socket files that lie in a folder, for the in-use check: a listener's file the kernel opens only for
// one who may administer its network namespace is known by its device and the low 32 bits of its inode
// alone, and a folder's listing gives each entry's inode, so the folder tree is read, no entry's status.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sorvaline::inuse {

// The low 32 bits of the inode of every socket file, or entry of no listed type, in the folder `real` (a real
// path) and below it, on its mount. None when any part of it could not be read, a folder of it changed
// while it was read, or it holds more entries than a question may read.
std::optional<std::set<std::uint32_t>> socketFileInodes(const std::string& real);

} // namespace sorvaline::inuse
