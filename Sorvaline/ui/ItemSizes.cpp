/*
 * Adds up what scan items can free and words that sum: the text depends on whether all, some or
 * none of the items have an unknown size.
 */
#include "ItemSizes.h"

#include "shell/AppText.h"

#include <QHash>

#include <algorithm>

namespace sorvaline {

std::int64_t actionableBytes(const std::vector<ScanItem>& items)
{
    std::int64_t sum = 0;
    QHash<QString, std::int64_t> largestPerGroup;
    for (const ScanItem& item : items) {
        if (item.action.is<ActionKind::ShowOnly>())
            continue;
        if (!item.alternativeGroup) {
            sum += item.size;
            continue;
        }
        // An ungrouped item of 5 with a group of 3 and 8 gives 5 + 8 = 13.
        auto it = largestPerGroup.find(*item.alternativeGroup);
        if (it == largestPerGroup.end())
            largestPerGroup.insert(*item.alternativeGroup, item.size);
        else
            *it = std::max(*it, item.size);
    }
    for (std::int64_t largest : std::as_const(largestPerGroup))
        sum += largest;
    return sum;
}

bool hasUnknownSize(const ScanItem& item)
{
    // A size of 0 alone is not enough; a reversible command with 0 counts as known.
    return item.size == 0 && item.irreversible && item.action.is<ActionKind::Command>();
}

QString itemsSizeText(const std::vector<ScanItem>& items)
{
    const auto unknown = std::count_if(items.begin(), items.end(), hasUnknownSize);
    // The emptiness check matters: for an empty list 0 == 0 would hold and read as unknown.
    if (!items.empty() && unknown == qsizetype(items.size()))
        return AppText::text(QStringLiteral("size unknown"));
    const QString bytes = Copy::formatBytes(actionableBytes(items));
    return unknown > 0 ? AppText::text(QStringLiteral("at least ")) + bytes : bytes;
}

QString nothingSelectedText()
{
    static const QString text = AppText::text(QStringLiteral("Nothing selected"));
    return text;
}

} // namespace sorvaline
