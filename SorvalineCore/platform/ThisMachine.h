#pragma once
// The live implementations of the system layer's interfaces for the platform a layout describes: the one
// place that decides by the platform's kind.
#include "system/AdminRunning.h"
#include "system/DiskAccounting.h"
#include "system/PlatformLayout.h"
#include "system/ProcessInspecting.h"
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

// The process inspector of the platform: ps and lsof on macOS, /proc on Linux.
std::shared_ptr<const ProcessInspecting> processInspector(const PlatformLayout& layout);

// The administrator runner of the platform over `shell`. `purpose` is shown in macOS's password prompt;
// on Linux polkit words its own, and no program of ours needs the administrator there, so it runs none.
std::shared_ptr<const AdminRunning> adminRunner(const PlatformLayout& layout, std::shared_ptr<const ShellRunning> shell,
                                                const QString& purpose);

} // namespace sorvaline::ThisMachine
