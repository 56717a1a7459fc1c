import QtQuick
import Sorvaline

// The tool cards in a grid with 16 points between them; under the row of the open card, the panel
// of its items, one ItemRow each (worktrees under their origin headers).
Column {
    id: content
    property var page
    readonly property int columns: Math.max(1, Math.floor((width + 16) / (280 + 16)))
    readonly property real cardWidth: (width - (columns - 1) * 16) / columns
    readonly property int toolCount: cards.count
    spacing: 16

    // The row of the open card's item, for scrolling.
    function rowFor(itemID) {
        return findRow(content, "row:" + itemID)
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

    // Bumped on every refresh, so the grid re-reads which card sits where after a move.
    property int revision: 0
    Connections {
        target: content.page
        function onContentChanged() { ++content.revision }
        function onExpandedChanged() { ++content.revision }
    }
    Repeater {
        id: cards
        model: content.page ? content.page.tools : null
        delegate: Item {
            visible: false
            readonly property var row: model
        }
    }
    Repeater {
        id: gridRows
        model: Math.ceil(cards.count / content.columns)
        Column {
            id: gridRow
            readonly property int first: index * content.columns
            readonly property bool holdsExpanded: {
                content.revision
                for (let i = first; i < Math.min(first + content.columns, cards.count); ++i)
                    if (cards.itemAt(i) && cards.itemAt(i).row.expanded)
                        return true
                return false
            }
            width: content.width
            spacing: 16
            Row {
                spacing: 16
                Repeater {
                    model: Math.max(0, Math.min(content.columns, cards.count - gridRow.first))
                    delegate: ToolCard {
                        readonly property var d: { content.revision; const c = cards.itemAt(gridRow.first + index); return c ? c.row : null }
                        width: content.cardWidth
                        page: content.page
                        source: d ? d.source : ""
                        title: d ? d.title : ""
                        symbol: d ? d.symbol : "folder"
                        total: d ? d.total : 0
                        cleanable: d ? d.cleanable : 0
                        itemCount: d ? d.itemCount : 0
                        phase: d ? d.phase : "idle"
                        phaseMessage: d ? d.phaseMessage : ""
                        reminder: d ? d.reminder : ""
                        holdToConfirm: d ? d.holdToConfirm : false
                        expanded: d ? d.expanded : false
                    }
                }
            }
            ThemedCard {
                objectName: "panel"
                visible: gridRow.holdsExpanded
                width: content.width
                height: visible ? panelColumn.implicitHeight + 8 : 0
                padding: 4
                Column {
                    id: panelColumn
                    width: content.width - 8
                    Repeater {
                        id: panelRows
                        model: gridRow.holdsExpanded && content.page ? content.page.panelRows : null
                        delegate: Item {
                            readonly property string key: model.key
                            width: panelColumn.width
                            height: model.isHeader ? header.implicitHeight : itemRow.implicitHeight
                            OriginHeader {
                                id: header
                                visible: model.isHeader
                                width: parent.width
                                title: model.headerTitle
                                count: model.headerCount
                            }
                            FocusHighlight {
                                anchors.fill: parent
                                visible: !model.isHeader
                                isFocused: model.focused
                            }
                            ItemRow {
                                id: itemRow
                                objectName: "row:" + model.key
                                visible: !model.isHeader
                                width: parent.width
                                item: model.isHeader ? ({}) : ItemTexts.describe(model.item)
                                isSelected: model.selected
                                status: model.status
                                isEnabled: !content.page.isBusy
                                onToggled: content.page.toggleItem(model.key)
                            }
                        }
                    }
                }
            }
        }
    }
}
