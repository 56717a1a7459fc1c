#pragma once
// The live implementations of the system layer's interfaces for the platform a layout describes: the one
// place that decides by the platform's kind.
#include "system/DiskAccounting.h"
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"
#include "system/StartupVolumes.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace sorvaline::ThisMachine {

// diskutil's APFS volumes on macOS (read through `shell`); the distribution's folders and swap files on
// the home's file system on Linux, walked with `measure` (by default without leaving their volume).
std::shared_ptr<const StartupVolumes> startupVolumes(const PlatformLayout& layout, const std::filesystem::path& home,
                                                     std::shared_ptr<const ShellRunning> shell,
                                                     StartupVolumes::Measure measure = &DiskAccounting::measureOnOwnVolume);

// The disk accounting with the live collaborators of the platform the layout describes.
DiskAccounting diskAccounting(const PlatformLayout& layout, const std::filesystem::path& home,
                              std::shared_ptr<const ShellRunning> shell, bool hasFullDiskAccess,
                              std::vector<std::filesystem::path> quarantineRoots);

} // namespace sorvaline::ThisMachine
