#pragma once
// Tells whether the application may read the folders that macOS keeps behind Full Disk Access.
#include "system/PlatformLayout.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace sorvaline {

namespace FullDiskAccessProbe {

// Whether the entries of a folder can be listed.
using Lister = std::function<bool(const std::filesystem::path&)>;

bool listsEntries(const std::filesystem::path& folder);

// The first listable probe folder answers true; when none is, false. Platforms without such a
// gate answer true without looking.
bool hasFullDiskAccess(const PlatformLayout& layout, const std::filesystem::path& home,
                       const Lister& canList = listsEntries);

} // namespace FullDiskAccessProbe

} // namespace sorvaline
