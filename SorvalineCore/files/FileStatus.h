#pragma once
// An entry's status with the mount that holds it, read relative to a folder descriptor. Linux answers
// with statx and its mount id (a bind mount shares its device with its source); elsewhere the device
// number alone tells mounts apart.
#include "files/FileDescriptor.h"
#include "files/SystemCallError.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

namespace sorvaline {

struct FileStatus {
    struct stat stat {};
    std::optional<std::uint64_t> mountID; // absent where the system does not report it
    std::optional<bool> isMountRoot;      // likewise

    bool isDirectory() const { return S_ISDIR(stat.st_mode); }
    // Whether this entry, found in the folder described by `parent`, lies on another mount than it.
    bool onOtherMountThan(const FileStatus& parent) const;
    // Same device and mount (mount ids compared where both are known).
    bool sameMount(const FileStatus& other) const;
};

enum class FollowLinks { no, yes };

// The status of `name` in `folder` (AT_FDCWD for a path); an empty name describes `folder` itself.
// Automounts are never triggered.
std::expected<FileStatus, SystemCallError> statusAt(int folder, const char* name, FollowLinks follow = FollowLinks::no);

// The status at a path; a final link is followed only when `follow` says so.
std::expected<FileStatus, SystemCallError> statusOf(const std::filesystem::path& path, FollowLinks follow);

// Opens a folder relative to another, without following a link at the last component.
std::expected<FileDescriptor, SystemCallError> openFolderAt(int folder, const char* name,
                                                            FollowLinks follow = FollowLinks::no);

// Opens a file relative to a folder with `flags`, never following a link at the last component (O_NOFOLLOW
// and O_CLOEXEC are always added); `mode` when it is created.
std::expected<FileDescriptor, SystemCallError> openFileAt(int folder, const char* name, int flags, mode_t mode = 0600);

// Creates a folder relative to another; an existing entry is EEXIST, whatever it is.
std::expected<void, SystemCallError> makeFolderAt(int folder, const char* name, mode_t mode);

// Renames without replacing an existing target: atomic where the system has a call for it.
std::expected<void, SystemCallError> renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);

// A descriptor that tells when a child process ends (a pidfd), or nothing where the system has none.
FileDescriptor openProcessHandle(pid_t pid);

} // namespace sorvaline
