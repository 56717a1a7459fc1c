#pragma once
// What one scan produced: every answering source's result, when it ran, and whether it was cut short.
#include "model/ScanResult.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <vector>

namespace sorvaline {

struct ScanReport {
    std::map<SourceID, ScanResult> results;
    QDateTime startedAt;
    QDateTime finishedAt;
    bool wasInterrupted = false;

    // Source by source in SourceID order, each in its result's order.
    std::vector<ScanItem> items() const;
    // The same items where they lie, without copying them: a report can hold thousands.
    std::vector<const ScanItem*> itemRefs() const;
    bool isIncomplete() const;
    std::int64_t reclaimableBytes() const;
    std::int64_t lockedBytes() const;
    static std::int64_t lockedBytesOfItems(const std::vector<ScanItem>& items);

    bool operator==(const ScanReport&) const = default;
};

} // namespace sorvaline
