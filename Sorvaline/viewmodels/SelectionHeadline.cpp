/*
 * Picks the words for a selection from its items: a fixed sentence when empty, otherwise a count
 * with its size.
 */
#include "viewmodels/SelectionHeadline.h"

#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "vocabulary/ItemSelection.h"

#include <algorithm>

namespace sorvaline {

SelectionHeadline SelectionHeadline::forItems(const std::vector<ScanItem>& selected)
{
    if (selected.empty())
        return sentence(nothingSelectedText());
    const qint64 count = qint64(selected.size());
    // One item of unknown size is enough to put the size into the sentence, instead of showing a
    // byte total.
    if (std::any_of(selected.begin(), selected.end(), isOfUnknownSize)) {
        return sentence(AppText::text(QStringLiteral("Selected: %lld items, %@"), {count, itemsSizeText(selected)}));
    }
    return counted(AppText::text(QStringLiteral("Selected: %lld items"), {count}), actionableBytes(selected));
}

} // namespace sorvaline
