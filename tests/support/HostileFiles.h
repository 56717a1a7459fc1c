#pragma once
// The shapes a store file may be found in that its reader must turn away at once, without reading it
// whole or writing to it; each is made inside the test's own temporary folder, devices included.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace sorvaline::test {

enum class HostileShape { fifo, linkToFifo, directory, oversizedSparseFile, garbage, characterDevice };

inline constexpr HostileShape allHostileShapes[] = {
    HostileShape::fifo,           HostileShape::linkToFifo, HostileShape::directory,
    HostileShape::oversizedSparseFile, HostileShape::garbage, HostileShape::characterDevice,
};

inline const char* nameOf(HostileShape shape)
{
    switch (shape) {
    case HostileShape::fifo: return "fifo";
    case HostileShape::linkToFifo: return "link to a fifo";
    case HostileShape::directory: return "directory";
    case HostileShape::oversizedSparseFile: return "sparse file over the cap";
    case HostileShape::garbage: return "garbage";
    case HostileShape::characterDevice: return "character device";
    }
    return "?";
}

// Puts the shape at `path`; the oversized file is one byte over `capBytes` and holds no data blocks.
// False when the system refuses to make it (a device node needs CAP_MKNOD).
inline bool makeHostile(const std::filesystem::path& path, HostileShape shape, std::uint64_t capBytes)
{
    std::filesystem::create_directories(path.parent_path());
    switch (shape) {
    case HostileShape::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
    case HostileShape::linkToFifo: {
        const auto fifo = path.parent_path() / "elsewhere.fifo";
        std::error_code ec;
        std::filesystem::create_symlink(fifo, path, ec);
        return ::mkfifo(fifo.c_str(), 0600) == 0 && !ec;
    }
    case HostileShape::directory: return std::filesystem::create_directory(path);
    case HostileShape::oversizedSparseFile: {
        std::ofstream(path, std::ios::binary).put('{');
        return ::truncate(path.c_str(), off_t(capBytes + 1)) == 0;
    }
    case HostileShape::garbage: {
        std::ofstream out(path, std::ios::binary);
        out << "\x01\xfe{\"not\": json,\n\x7f\x00garbage\n";
        return bool(out);
    }
    case HostileShape::characterDevice:
        // The null device's numbers: harmless even if a reader were to open it.
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return false;
}

// Whether makeHostile just failed only because this user may not make device nodes (CAP_MKNOD, which a
// normal user lacks): a row that needs one is then left out. Read errno right after the failed call.
inline bool deviceNodeRefused(HostileShape shape)
{
    return shape == HostileShape::characterDevice && errno == EPERM;
}

// Every entry under `folder`, links not followed, by what a write would change: kind, mode, size,
// modification time and inode.
inline std::map<std::string, std::string> fingerprint(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) {
            entries[entry.path().string()] = "gone";
            continue;
        }
        entries[entry.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " "
            + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " "
            + std::to_string(st.st_ino) + " " + std::to_string(st.st_rdev);
    }
    return entries;
}

} // namespace sorvaline::test
