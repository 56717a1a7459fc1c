#pragma once
// Keeps a folder walk on the volume of its root.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace sorvaline {

// Tells volumes apart; on POSIX systems the device number of the file system.
using VolumeID = std::uint64_t;

struct VolumeFilter {
    using Reader = std::function<std::optional<VolumeID>(const std::filesystem::path&)>;

    // Gives the volume of a folder, or nothing (which never excludes it). Left empty, the walk uses the
    // device number from its own lookup of the folder, the same answer without a second file-system call.
    Reader reader;
    VolumeID root = 0;
};

} // namespace sorvaline
