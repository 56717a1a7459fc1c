import QtQuick
import Sorvaline

// One card of rows with dividers between them; the focused row is highlighted. `rows` are the row
// maps of SystemDataContent; `readOnly` draws the summary rows of what the Mac needs.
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
                    Rectangle {
                        objectName: "focusHighlight"
                        anchors.fill: parent
                        radius: 6
                        color: Theme.accentTint
                        visible: card.focusedItemID !== "" && card.focusedItemID === entry.modelData.id
                    }
                    SystemDataItemRow {
                        id: row
                        width: parent.width
                        item: entry.modelData
                        readOnly: card.readOnly
                        onToggle: card.toggle(entry.modelData.id)
                    }
                }
            }
        }
    }
}
