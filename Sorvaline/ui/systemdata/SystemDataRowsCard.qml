import QtQuick
import Sorvaline

// One card of rows with dividers between them; the focused row is highlighted. `rows` are the row
// maps of SystemDataContent; `readOnly` draws summary rows (what the Mac needs, your own files), the
// others are item rows that can be selected.
ThemedCard {
    id: card
    property var rows: []
    property string focusedItemID
    property bool readOnly: false
    signal toggle(string itemID)

    hero: false
    padding: readOnly ? 0 : 4

    Column {
        width: parent.width
        Repeater {
            model: card.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: parent.width
                objectName: "row:" + modelData.id
                Rectangle {
                    visible: entry.index > 0
                    x: 12
                    width: parent.width - 24
                    height: 1
                    color: Theme.divider
                }
                Item {
                    width: parent.width
                    height: row.height
                    FocusHighlight {
                        objectName: "focusHighlight"
                        anchors.fill: parent
                        isFocused: card.focusedItemID !== "" && card.focusedItemID === entry.modelData.id
                        visible: isFocused
                    }
                    Loader {
                        id: row
                        width: parent.width
                        sourceComponent: card.readOnly ? summaryRow : itemRow
                    }
                    Component {
                        id: itemRow
                        ItemRow {
                            item: ItemTexts.describe(entry.modelData.item)
                            isSelected: entry.modelData.selected === true
                            status: entry.modelData.status
                            isEnabled: entry.modelData.enabled !== false
                            onToggled: card.toggle(entry.modelData.id)
                        }
                    }
                    Component {
                        id: summaryRow
                        SummaryRow { item: entry.modelData }
                    }
                }
            }
        }
    }
}
