#pragma once
// Measuring one path for the developer sources, so that every measurement stops with the scan.
#include "system/DirectoryStats.h"
#include "system/SizeMeasurer.h"

#include <filesystem>
#include <stop_token>

namespace sorvaline {

// Missing: the empty value; a folder (a final link followed): walked; anything else: one file.
// A stop requested through `stop` ends the walk early and marks the result partial.
DirectoryStats measurePath(const std::filesystem::path& path, std::stop_token stop,
                           const SizeMeasurer::SkippedNames& skipped = {});

} // namespace sorvaline
