#pragma once
// Whether a path exists, without following links, and whether it lies on an unplugged disk.
#include "system/PlatformLayout.h"

#include <filesystem>

namespace sorvaline {

enum class PathState { exists, missing, unreadable };

PathState pathState(const std::filesystem::path& url);

enum class DiskState { connected, disconnected, unknown };

// Whether the disk an absolute path lies on, when the path may be missing, is connected. Disconnected:
// below one of the layout's volume mount folders whose volume's mount point there is missing or
// unreadable, or at or below a mount point a file-system table or mount unit names that is not mounted
// now. Unknown: the tables cannot be read, or, with `emptyFolderMayHoldDisk`, the path is missing and its
// nearest existing folder is an empty one that is no mount, where a disk no table names may have mounted.
DiskState diskStateOf(const std::filesystem::path& path, const PlatformLayout& layout, bool emptyFolderMayHoldDisk = false);

// Whether diskStateOf is disconnected.
bool isOnDisconnectedVolume(const std::filesystem::path& path, const PlatformLayout& layout);

} // namespace sorvaline
