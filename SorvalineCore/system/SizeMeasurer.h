#pragma once
// Measures the space a folder or file takes on disk. Every failure ends up in the result; nothing throws.
#include "system/DirectoryStats.h"
#include "system/VolumeFilter.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>

namespace sorvaline {

class SizeMeasurer {
public:
    using SkippedNames = std::set<std::string, std::less<>>;
    using StopFunction = std::function<bool()>;

    SizeMeasurer() = delete;

    // Any path: missing gives the empty value, a folder is walked, anything else is measured as a file.
    static DirectoryStats measure(const std::filesystem::path& path, const SkippedNames& skipped = {});
    // As `measure`, asking `stop` before each entry; a stop keeps the totals so far and marks them partial.
    static DirectoryStats measureUntil(const std::filesystem::path& path, const SkippedNames& skipped,
                                       const StopFunction& stop);
    // As above, without skipped names, kept on the volume `reader` gives for the root (when it gives one).
    static DirectoryStats measureUntil(const std::filesystem::path& path, const VolumeFilter::Reader& reader,
                                       const StopFunction& stop);
    // The walk alone, for a path the caller knows to be a folder; stops when a stop is requested.
    static DirectoryStats measureCancellable(const std::filesystem::path& directory, const SkippedNames& skipped,
                                             const std::optional<VolumeFilter>& filter, std::stop_token stop);
    // One entry's own values, without following a final symbolic link.
    static DirectoryStats measureFile(const std::filesystem::path& path);
    // The volume holding the path (links followed), or nothing when it cannot be read.
    static std::optional<VolumeID> volumeIdentifier(const std::filesystem::path& path);
};

// Whether a failure was a lack of permission (EPERM or EACCES).
bool isPermissionDenied(int errorNumber);
bool isPermissionDenied(const std::error_code& error);

} // namespace sorvaline
