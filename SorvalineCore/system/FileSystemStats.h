#pragma once
// The two file-system statistics the disk accounting asks about a mounted file system.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvaline {

// Used bytes of the file system mounted at the path: all blocks less all free ones, reserved included.
std::optional<std::int64_t> statfsUsedBytes(const std::filesystem::path& path);
// The device name (without "/dev/") of the file system mounted at the path.
std::optional<std::string> statfsMountSource(const std::filesystem::path& path);

// (blocks - free blocks, never below 0) * block size, capped at the largest signed 64-bit value.
std::int64_t usedBytesOfBlocks(std::uint64_t blocks, std::uint64_t freeBlocks, std::uint64_t blockSize);
// A mount source without its "/dev/" prefix; none when nothing is left.
std::optional<std::string> deviceNameOfMountSource(const std::string& source);

} // namespace sorvaline
