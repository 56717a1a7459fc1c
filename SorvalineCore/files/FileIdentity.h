#pragma once
// A file or folder named by what the file system says it is (device and inode), not by its path.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace sorvaline {

struct FileIdentity {
    std::int64_t device = 0; // st_dev widened with its sign
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;

    static FileIdentity of(const struct stat& status);

    // Identity chains: element 0 is the location, then each folder above it, "/" last; a level whose
    // stat fails is left out. One location lies inside (or is) another when the other's element 0 is
    // anywhere in its chain.

    // The chain of what the path resolves to, else of its nearest existing ancestor; empty when nothing resolves.
    static std::vector<FileIdentity> resolvedChain(const std::filesystem::path& path);
    // The chain of an absolute path that holds no symbolic links.
    static std::vector<FileIdentity> ancestorChain(const std::filesystem::path& resolved);
    // The location itself (a final link is not followed), then the resolved chain of its parent.
    static std::optional<std::vector<FileIdentity>> itemChain(const std::filesystem::path& path);

    static bool chainContains(const std::vector<FileIdentity>& chain, const FileIdentity& identity);
};

} // namespace sorvaline

template <>
struct std::hash<sorvaline::FileIdentity> {
    std::size_t operator()(const sorvaline::FileIdentity& id) const noexcept
    {
        const std::size_t a = std::hash<std::int64_t>{}(id.device);
        const std::size_t b = std::hash<std::uint64_t>{}(id.inode);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
