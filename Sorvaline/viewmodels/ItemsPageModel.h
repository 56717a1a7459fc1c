#pragma once
// The item pages' model as QML creates it: items travel as the module's item-list value.
#include "viewmodels/ToolCardsPage.h"

namespace sorvaline {

// The base is named in full: the QML type registry looks it up by that name.
class ItemsPageModel : public sorvaline::ToolCardsPage {
    Q_OBJECT

public:
    using ToolCardsPage::ToolCardsPage;
    QVariant shownItemsValue() const override;

protected:
    void describeCard(const DeveloperTool& tool, const CardPhase& phase, ToolCardRowData& row) const override;
};

} // namespace sorvaline
