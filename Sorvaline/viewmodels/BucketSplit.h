#pragma once
// How the bytes of a list of items fall into the five parts a card, the sidebar or a row shows.
#include "model/ScanItem.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sorvaline {

// Locked items get a part of their own; items macOS does not show count as needs.
enum class SplitPart { safe, comesBack, yourCall, inUse, needs };

inline constexpr std::array<SplitPart, 5> allSplitParts = {
    SplitPart::safe, SplitPart::comesBack, SplitPart::yourCall, SplitPart::inUse, SplitPart::needs};

std::optional<SplitPart> splitPartForItem(const ScanItem& item);
QString splitPartTitle(SplitPart part);
QString rawValue(SplitPart part);
std::optional<SplitPart> splitPartFromRaw(const QString& raw);
// The part's own colour as 0xRRGGBB, the same in both appearances.
std::uint32_t splitPartColour(SplitPart part);

// The items an alternative group stands for: its largest member, the earliest on a tie.
std::vector<ScanItem> largestPerAlternativeGroup(const std::vector<ScanItem>& items);

struct BucketSplit {
    std::map<SplitPart, std::int64_t> bytes;
    std::vector<QString> inUseNames;
    std::int64_t unbucketed = 0;

    static BucketSplit fromItems(const std::vector<ScanItem>& items);
    static BucketSplit merged(const std::vector<BucketSplit>& splits);

    // Parts holding at least one byte, in part order.
    std::vector<std::pair<SplitPart, std::int64_t>> parts() const;
    std::int64_t total() const;

    bool operator==(const BucketSplit&) const = default;
};

} // namespace sorvaline
