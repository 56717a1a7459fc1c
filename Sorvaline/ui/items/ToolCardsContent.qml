import QtQuick
import Sorvaline

// The tool cards in the overview's expanding grid, 16 points apart: one cleanup card per tool with its
// "Items (n)" line, raised while busy, and under the open card's row the panel of its items.
ExpandingCardGrid {
    id: toolGrid
    property ItemsPageModel page
    readonly property int toolCount: count

    // The row of the open card's item, for scrolling.
    function rowFor(itemID) {
        return findRow(toolGrid, "row:" + itemID)
    }
    function findRow(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findRow(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    spacing: 16
    model: page ? page.tools : null
    expanded: page ? page.expanded : ""
    card: ToolCardRow {
        readonly property string elementId: model.source
        readonly property bool raisedCard: model.raised
        objectName: "toolCard:" + model.source
        page: toolGrid.page
        source: model.source
        content: model.content
        phase: model.cardPhase
        reminder: model.reminder
        accessibleLabel: model.accessibleLabel
        itemCount: model.itemCount
        isExpanded: model.expanded
    }
    panel: ToolCardItems {
        objectName: "toolPanel"
        page: toolGrid.page
    }
}
