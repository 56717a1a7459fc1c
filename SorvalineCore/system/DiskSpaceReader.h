#pragma once
// Reads the capacity figures of the volume that holds a path.
#include "files/SystemCallError.h"
#include "system/DiskSpace.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <variant>

namespace sorvaline {

// The three figures as read, each possibly missing, and the administrator's reserve where one is read.
struct VolumeCapacities {
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> availableForImportantUsage;
    std::optional<std::int64_t> reserved = std::nullopt;
    bool operator==(const VolumeCapacities&) const = default;
};

// At least one figure is missing for the path.
struct DiskSpaceError {
    std::filesystem::path path;
    bool operator==(const DiskSpaceError&) const = default;
};

// The platform's error, passed on unchanged, or the reader's own.
using DiskSpaceFailure = std::variant<SystemCallError, DiskSpaceError>;

namespace DiskSpaceReader {

std::expected<DiskSpace, DiskSpaceFailure> read(const std::filesystem::path& path);
// Never a partial DiskSpace: a missing figure is an error, not a zero.
std::expected<DiskSpace, DiskSpaceError> diskSpace(const VolumeCapacities& capacities,
                                                   const std::filesystem::path& path);

} // namespace DiskSpaceReader

} // namespace sorvaline
