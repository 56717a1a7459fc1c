#pragma once
// The files registered with an io_uring, as the kernel lists them in the ring's fdinfo.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline::inuse {

// The name of each slot in use, decoded: the kernel writes "%5u: " and the name as seen from the reader's
// root (from the holder's namespace's root when that lies outside ours), with a space, tab, line feed or
// backslash of it in octal. None when the kernel did not list the table: it skips it while the ring's
// lock is held elsewhere.
std::optional<std::vector<std::string>> ringFileNames(std::string_view fdinfo);

} // namespace sorvaline::inuse
