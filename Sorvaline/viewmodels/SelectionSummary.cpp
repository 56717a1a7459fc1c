/*
 * Builds one value from a page's items and its selection. The selected items are found first,
 * because the headline, the note and the byte sum are derived from them.
 */
#include "viewmodels/SelectionSummary.h"

#include "viewmodels/ApplyMessages.h"

#include <algorithm>

namespace sorvaline {

SelectionSummary SelectionSummary::of(const std::vector<ScanItem>& listed, const ItemSelection& selection)
{
    SelectionSummary summary;
    summary.selected = selection.selectedItems(listed);
    summary.headline = SelectionHeadline::forItems(summary.selected);
    // Looks at the whole list, not just the selected items.
    summary.hasRecommendable = std::any_of(listed.begin(), listed.end(), isRecommendable);
    summary.simulatorNote = simulatorRestartNote(summary.selected).value_or(QString());
    return summary;
}

double SelectionSummary::bytes() const
{
    return double(actionableBytes(selected));
}

} // namespace sorvaline
