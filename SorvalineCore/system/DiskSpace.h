#pragma once
// The capacity figures of one volume, in bytes.
#include <cstdint>

namespace sorvaline {

struct DiskSpace {
    std::int64_t total = 0;
    std::int64_t available = 0;
    // What the platform estimates is free for important use (Linux: the same as `available`).
    std::int64_t availableForImportantUsage = 0;

    bool operator==(const DiskSpace&) const = default;
};

} // namespace sorvaline
