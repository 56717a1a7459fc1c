#pragma once
// Active swap files, for the in-use check: the kernel holds such a file, as it holds a loop device's, while
// no process does, and refuses to remove it. /proc/swaps names each from the reader's root (from the root
// of its own namespace where ours does not show it), with a space, tab, line feed or backslash in octal;
// nothing tells its device and inode. The kernel lets no one remove or rename it while it is in use.
#include "platform/linux/UseRegions.h"
#include "platform/linux/Verdict.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline::inuse {

// The swap files of /proc/swaps' text, names decoded; partitions left out (the kernel holds the device, not
// its node, which may be removed). None when a line is not as the kernel writes it.
std::optional<std::vector<std::string>> swapFileNames(std::string_view swaps);

// holds: a swap file is the asked file or lies in the asked folder; failed: one whose name could not be
// placed or kept changing; else clear.
Verdict swapFilesVerdict(const MountSpaces& spaces, const UseRegions& regions,
                         const std::filesystem::path& swaps = "/proc/swaps");

} // namespace sorvaline::inuse
