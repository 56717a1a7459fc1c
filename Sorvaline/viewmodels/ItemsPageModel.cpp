/*
 * Adapts the tool pages to QML: the shown items are wrapped in a ScanItemList variant, and each
 * tool's row gets its card content, phase and spoken label. The content is built first, since the
 * other two are derived from it.
 */
#include "viewmodels/ItemsPageModel.h"

#include "viewmodels/ScanItemList.h"
#include "viewmodels/CardLines.h"
#include "viewmodels/CardValues.h"
#include "viewmodels/CleanCardContent.h"
#include "vocabulary/DisplayTexts.h"
#include "viewmodels/ActionViewModel.h"

namespace sorvaline {

QVariant ItemsPageModel::shownItemsValue() const { return QVariant::fromValue(ScanItemList{shownItems()}); }

// A tool's card is an overview card over the tool's items, keyed and titled by its source.
void ItemsPageModel::describeCard(const DeveloperTool& tool, const CardPhase& phase, ToolCardRowData& row) const
{
    const CardSummary summary = CardSummary::build(tool.cardGroup, tool.items, {});
    CleanCardContent content = CleanCardContent::fromSummary(summary, tool.group.cleanable, std::nullopt);
    // Key and title replace those of the summary before content is used below; set later, they
    // would be missing from the row and its label.
    content.key = CardKey::source(tool.id());
    content.title = title(tool.id());
    const ActionViewModel* actions = actionsObject();
    row.content = CardValues::content(content);
    row.cardPhase = CardValues::livePhase(content, actions);
    row.accessibleLabel = cardAccessibilityLabel(content, phase);
}

} // namespace sorvaline
