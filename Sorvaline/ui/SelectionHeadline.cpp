/*
 * Chooses the selection bar's headline: a fixed sentence for no items, a sentence with the size
 * text if a size is unknown, else a label with its byte count.
 */
#include "SelectionHeadline.h"

#include "ItemSizes.h"
#include "shell/AppText.h"

#include <algorithm>

namespace sorvaline {

SelectionHeadline SelectionHeadline::forItems(const std::vector<ScanItem>& selected)
{
    if (selected.empty())
        return sentence(nothingSelectedText());
    const qint64 count = qint64(selected.size());
    // One unknown size is enough to rule out a bare number.
    if (std::any_of(selected.begin(), selected.end(), hasUnknownSize)) {
        return sentence(AppText::text(QStringLiteral("Selected: %lld items, %@"), {count, itemsSizeText(selected)}));
    }
    return counted(AppText::text(QStringLiteral("Selected: %lld items"), {count}), actionableBytes(selected));
}

} // namespace sorvaline
