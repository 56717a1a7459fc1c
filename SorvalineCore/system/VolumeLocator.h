#pragma once
// Finds the root of the volume that holds a path.
#include "files/SystemCallError.h"
#include "system/MountTable.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <variant>

namespace sorvaline {

struct VolumeLocatorError {
    std::filesystem::path path; // volumeUnavailable
    QString description() const;
    bool operator==(const VolumeLocatorError&) const = default;
};

// The platform's error, passed on unchanged, or the locator's own.
using VolumeLocatorFailure = std::variant<SystemCallError, VolumeLocatorError>;

namespace VolumeLocator {

std::expected<std::filesystem::path, VolumeLocatorFailure> volumeURL(const std::filesystem::path& path);
// The same against a given mount table.
std::expected<std::filesystem::path, VolumeLocatorFailure> volumeURL(const std::filesystem::path& path,
                                                                     const MountTable& mounts);

} // namespace VolumeLocator

} // namespace sorvaline
