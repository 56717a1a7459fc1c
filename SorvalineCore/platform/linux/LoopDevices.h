#pragma once
// Disk images attached to loop devices, for the in-use check: the kernel holds such a file, whether or not
// the device is mounted, while no process does, and a mount of the device names only the device. Each
// attached device's file is named by /sys/block/loopN/loop/backing_file, from the reader's root; only the
// device itself tells the file's device and inode, to one who may open it.
#include "platform/linux/UseRegions.h"
#include "platform/linux/Verdict.h"

#include <filesystem>

namespace sorvaline::inuse {

// holds: a loop device's file is the asked file or lies in the asked folder; failed: a file that could
// not be placed; else clear.
Verdict loopDevicesVerdict(const MountSpaces& spaces, const UseRegions& regions,
                           const std::filesystem::path& blockDevices = "/sys/block",
                           const std::filesystem::path& deviceNodes = "/dev");

} // namespace sorvaline::inuse
