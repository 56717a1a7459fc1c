/*
 * Turns block counts into used bytes and a mount source into a device name. On Apple platforms
 * statfs supplies both; elsewhere the counts come from statvfs and the source from the mount
 * table. Both branches end in the same two helpers, and a failed lookup gives an empty optional,
 * not a zero.
 */
#include "system/FileSystemStats.h"

#include "files/FilePaths.h"
#include "system/MountTable.h"

#include <climits>
#include <cstdlib>
#include <limits>
#include <memory>

#if defined(__APPLE__)
#include <sys/mount.h>
#include <sys/param.h>
#else
#include <sys/statvfs.h>
#endif

namespace sorvaline {

std::int64_t usedBytesOfBlocks(std::uint64_t blocks, std::uint64_t freeBlocks, std::uint64_t blockSize)
{
    // Unsigned subtraction would wrap: 5 blocks with 7 free must give 0, not a huge count.
    const std::uint64_t used = blocks > freeBlocks ? blocks - freeBlocks : 0;
    std::uint64_t product = 0;
    constexpr auto largest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // Two limits are checked: 2^51 blocks of 4096 bytes make 2^63, which fits the unsigned product
    // but is one more than the signed result can hold.
    if (__builtin_mul_overflow(used, blockSize, &product) || product > largest)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(product);
}

std::optional<std::string> deviceNameOfMountSource(const std::string& source)
{
    // "/dev/sda1" becomes "sda1", "tmpfs" stays as it is, and a bare "/dev/" gives none.
    std::string name = source.starts_with("/dev/") ? source.substr(5) : source;
    if (name.empty())
        return std::nullopt;
    return name;
}

#if defined(__APPLE__)

std::optional<std::int64_t> statfsUsedBytes(const std::filesystem::path& path)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    return usedBytesOfBlocks(fs.f_blocks, fs.f_bfree, fs.f_bsize);
}

std::optional<std::string> statfsMountSource(const std::filesystem::path& path)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    return deviceNameOfMountSource(fs.f_mntfromname);
}

#else

std::optional<std::int64_t> statfsUsedBytes(const std::filesystem::path& path)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    // Linux counts blocks in fragment-size units.
    return usedBytesOfBlocks(fs.f_blocks, fs.f_bfree, fs.f_frsize);
}

// statvfs carries no mount source on Linux; the mount table does.
std::optional<std::string> statfsMountSource(const std::filesystem::path& path)
{
    // The table is searched by path, so links have to be resolved before the lookup.
    const auto resolved = resolvedPath(path);
    if (!resolved)
        return std::nullopt;
    const auto table = MountTable::read();
    if (!table)
        return std::nullopt;
    const MountTable::Entry* mount = table->holding(*resolved);
    if (!mount)
        return std::nullopt;
    return deviceNameOfMountSource(mount->source);
}

#endif

} // namespace sorvaline
