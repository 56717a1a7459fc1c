#pragma once
// What Linux says about the mount that holds a file: mount ids and mount roots (a bind mount shares its
// device number with its source, so the device alone cannot tell mounts apart), and a volume UUID derived
// from the file system id, standing in for the volume resource values of macOS.
#include "system/MountTable.h"

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace sorvaline::VolumeProbe {

struct EntryStatus {
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<std::uint64_t> mountID; // absent on kernels that do not report it
    std::optional<bool> isMountRoot;      // absent on kernels that do not report it
};

// statx relative to a folder descriptor (AT_FDCWD for a path); an empty name with AT_EMPTY_PATH
// describes the descriptor itself.
std::expected<EntryStatus, std::error_code> status(int dirFd, const std::string& name, bool followLinks);

// Whether `child` (found in the folder described by `parent`) is the root of a mount.
bool isMountRoot(const EntryStatus& child, const EntryStatus& parent);

// The mount that holds the path, following links; mount ids are compared where the kernel gives them.
struct VolumeKey {
    std::optional<std::uint64_t> mountID;
    dev_t device = 0;
    bool sameVolume(const VolumeKey& other) const;
};
std::expected<VolumeKey, std::error_code> volumeKey(const std::filesystem::path& path);

// True for "/" and every mount point, including bind mounts; a path that cannot be examined counts as
// one. A final link is not followed.
bool isVolumeRoot(const std::filesystem::path& path);

// The mount that holds a resolved path, found by its mount id (or the longest mount point).
std::optional<MountTable::Entry> mountOf(const MountTable& table, const std::filesystem::path& resolved);

// A stable name of the file system mounted at `entry` (and of the folder of it mounted there), as
// upper-case UUID text: the same disk mounted elsewhere keeps it. `onVolume` is any path on that mount.
// None when statfs fails.
std::optional<QString> volumeUUID(const MountTable::Entry& entry, const std::filesystem::path& onVolume);

// Whether the mount point of `entry` leads to that very mount (it is not hidden under a later mount).
bool isReachable(const MountTable::Entry& entry);

} // namespace sorvaline::VolumeProbe
