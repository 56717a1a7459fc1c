#pragma once
// What Linux says about the mount that holds a file: mount ids and mount roots (a bind mount shares its
// device number with its source, so the device alone cannot tell mounts apart), and a volume UUID from
// the file system's own UUID (or its file-system id), standing in for the volume resource values of macOS.
#include "files/SystemCallError.h"
#include "system/MountTable.h"

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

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
std::expected<EntryStatus, SystemCallError> status(int dirFd, const std::string& name, bool followLinks);

// Whether `child` (found in the folder described by `parent`) is the root of a mount.
bool isMountRoot(const EntryStatus& child, const EntryStatus& parent);

// The mount that holds the path, following links; mount ids are compared where the kernel gives them.
struct VolumeKey {
    std::optional<std::uint64_t> mountID;
    dev_t device = 0;
    bool sameVolume(const VolumeKey& other) const;
};
std::expected<VolumeKey, SystemCallError> volumeKey(const std::filesystem::path& path);

// True for "/" and every mount point, including bind mounts; a path that cannot be examined counts as
// one. A final link is not followed.
bool isVolumeRoot(const std::filesystem::path& path);

// The mount that holds a resolved path, found by its mount id (or the longest mount point).
std::optional<MountTable::Entry> mountOf(const MountTable& table, const std::filesystem::path& resolved);

// The file system's own UUID as the system names it: the name of the link in `uuidLinks` (the by-uuid
// folder) that leads to the mount's device. None when no link leads there.
std::optional<std::string> fileSystemUUID(const MountTable::Entry& entry, const std::filesystem::path& uuidLinks);

// A stable name of the file system mounted at `entry` (and of the folder of it mounted there), as
// upper-case UUID text: the same disk mounted elsewhere, or plugged in again under another device number,
// keeps it. It comes from the file system's own UUID where the links name one, else from the file-system
// id, which some file systems derive from the device number. `onVolume` is any path on that mount.
// None when neither is known.
std::optional<QString> volumeUUID(const MountTable::Entry& entry, const std::filesystem::path& onVolume,
                                  const std::optional<std::filesystem::path>& uuidLinks);
// The name from the file-system id alone, which volumes had before their own UUIDs were read: entries
// recorded then still find their volume by it.
std::optional<QString> derivedVolumeUUID(const MountTable::Entry& entry, const std::filesystem::path& onVolume);

// Whether the mount point of `entry` leads to that very mount (it is not hidden under a later mount).
bool isReachable(const MountTable::Entry& entry);

} // namespace sorvaline::VolumeProbe
