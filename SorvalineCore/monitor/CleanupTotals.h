#pragma once
// How many items a scheduled cleanup moved one way, and their scanned bytes.
#include <cstdint>

#include <QtGlobal>

namespace sorvaline {

struct CleanupTotals {
    qint64 count = 0;
    qint64 bytes = 0;

    static constexpr CleanupTotals zero() { return {}; }

    bool operator==(const CleanupTotals&) const = default;
};

} // namespace sorvaline
