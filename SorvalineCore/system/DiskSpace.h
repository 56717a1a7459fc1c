#pragma once
// The capacity figures of one volume, in bytes.
#include <cstdint>

namespace sorvaline {

struct DiskSpace {
    std::int64_t total = 0;
    std::int64_t available = 0;
    // What the platform estimates is free for important use (Linux: the same as `available`).
    std::int64_t availableForImportantUsage = 0;
    // Free blocks kept for the administrator, which `available` leaves out (Linux: f_bfree - f_bavail);
    // `df` counts them neither as used nor as available. Zero where the platform reads none.
    std::int64_t reserved = 0;

    bool operator==(const DiskSpace&) const = default;
};

} // namespace sorvaline
