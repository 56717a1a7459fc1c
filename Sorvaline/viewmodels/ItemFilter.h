#pragma once
// How a section page narrows its items: by age, by source and by safety level.
#include "model/SafetyLevel.h"
#include "model/ScanItem.h"
#include "model/SourceID.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace sorvaline {

struct ItemFilter {
    // Whole days of 86,400 s before the reference date.
    std::optional<std::int64_t> olderThanDays;
    std::set<SourceID> sources;
    std::set<SafetyLevel> safety;

    // The filter that constrains nothing.
    static ItemFilter all() { return {}; }
    bool isActive() const { return *this != all(); }

    bool matches(const ScanItem& item, const QDateTime& date) const;
    std::vector<ScanItem> apply(const std::vector<ScanItem>& items, const QDateTime& date) const;
    // This filter when it lets the item through (or the item is not listed), else the one that constrains
    // nothing: a filter hiding a focused item is dropped whole.
    ItemFilter revealing(const std::optional<QString>& itemID, const std::vector<ScanItem>& items,
                         const QDateTime& date) const;

    bool operator==(const ItemFilter&) const = default;
};

// The age picker's choices; none is "Any".
inline constexpr std::int64_t itemFilterAgeOptions[] = {30, 90, 180, 365};

QString filterLabel(SafetyLevel level);

} // namespace sorvaline
