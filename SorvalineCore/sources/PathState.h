#pragma once
// Whether a path exists, without following links, and whether it lies on an unplugged disk.
#include "system/PlatformLayout.h"

#include <filesystem>

namespace sorvaline {

enum class PathState { exists, missing, unreadable };

PathState pathState(const std::filesystem::path& url);

// True when the path lies below one of the layout's volume mount folders and the volume's mount point
// there is missing or unreadable.
bool isOnDisconnectedVolume(const std::filesystem::path& path, const PlatformLayout& layout);

} // namespace sorvaline
