#include "system/DiskSpaceReader.h"

#include "system/FileSystemStats.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace sorvaline {

namespace {

std::expected<VolumeCapacities, SystemCallError> capacities(const std::filesystem::path& path)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return std::unexpected(SystemCallError::fromErrno("statvfs"));
    // Block counts are in fragment-size units; the product saturates rather than wraps.
    const auto bytes = [&](std::uint64_t blocks) { return usedBytesOfBlocks(blocks, 0, fs.f_frsize); };
    VolumeCapacities out;
    out.total = bytes(fs.f_blocks);
    out.available = bytes(fs.f_bavail);
    // No estimate of purgeable space exists here: what is available is what important use gets.
    out.availableForImportantUsage = out.available;
    out.reserved = usedBytesOfBlocks(fs.f_bfree, fs.f_bavail, fs.f_frsize);
    return out;
}

} // namespace

std::expected<DiskSpace, DiskSpaceFailure> DiskSpaceReader::read(const std::filesystem::path& path)
{
    auto read = capacities(path);
    if (!read)
        return std::unexpected(DiskSpaceFailure(read.error()));
    auto space = diskSpace(*read, path);
    if (!space)
        return std::unexpected(DiskSpaceFailure(space.error()));
    return *space;
}

std::expected<DiskSpace, DiskSpaceError> DiskSpaceReader::diskSpace(const VolumeCapacities& capacities,
                                                                    const std::filesystem::path& path)
{
    if (!capacities.total || !capacities.available || !capacities.availableForImportantUsage)
        return std::unexpected(DiskSpaceError{path});
    // A reserve is a detail some platforms read: its absence fails nothing.
    return DiskSpace{*capacities.total, *capacities.available, *capacities.availableForImportantUsage,
                     capacities.reserved.value_or(0)};
}

} // namespace sorvaline
