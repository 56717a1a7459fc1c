#pragma once
// What one measurement of a folder or file found: the space it takes, its newest change, and whether
// the walk saw everything.
#include <QDateTime>

#include <cstdint>
#include <optional>

namespace sorvaline {

struct DirectoryStats {
    std::int64_t allocatedBytes = 0;
    std::optional<QDateTime> newestModification;
    // Something could not be read, or the walk was stopped.
    bool partial = false;
    // Failures occurred and every one of them was a lack of permission.
    bool permissionDenied = false;

    bool operator==(const DirectoryStats&) const = default;
};

} // namespace sorvaline
