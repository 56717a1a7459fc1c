import QtQuick
import Sorvaline

// One item of the System Data page: with a checkbox where it can be cleaned, read-only where the Mac
// needs it (no checkbox, no button).
Item {
    id: row
    property var item: ({})
    property bool readOnly: false
    signal toggle()

    readonly property bool selectable: !readOnly && item.actionable === true

    implicitHeight: Math.max(textColumn.implicitHeight, 28) + 24
    opacity: readOnly || item.enabled !== false ? 1 : 0.5

    Row {
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 12
        Rectangle {
            objectName: "checkbox"
            visible: !row.readOnly
            width: 16
            height: 16
            radius: 4
            y: 6
            color: row.item.selected ? Theme.accent : "transparent"
            border.color: row.item.selected ? Theme.accent : Theme.borderStrong
            opacity: row.selectable ? 1 : 0.4
            Symbol {
                anchors.centerIn: parent
                visible: row.item.selected === true
                symbol: "checkmark.circle"
                tint: Theme.onAccent
                size: 12
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                enabled: row.selectable && row.item.enabled !== false
                onClicked: row.toggle()
            }
        }
        Rectangle {
            width: 28
            height: 28
            radius: 7
            color: Theme.fill
            Symbol {
                anchors.centerIn: parent
                symbol: row.item.symbol ?? "folder"
                tint: Theme.textSecondary
                size: 14
            }
        }
        Column {
            id: textColumn
            spacing: 2
            width: parent.width - 28 - 12 - size.width - 12 - (row.readOnly ? 0 : 16 + 12)
            ThemedText {
                objectName: "rowTitle"
                width: parent.width
                style: "body"
                font.weight: Font.Medium
                elide: Text.ElideMiddle
                text: row.item.title ?? ""
            }
            ThemedText {
                width: parent.width
                visible: text !== ""
                style: "callout"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                text: row.item.what ?? ""
            }
            ThemedText {
                objectName: "rowLockReason"
                width: parent.width
                visible: text !== ""
                style: "subheadline"
                color: Theme.textTertiary
                wrapMode: Text.Wrap
                text: row.item.lockReason ?? ""
            }
            ThemedText {
                width: parent.width
                visible: text !== ""
                style: "subheadline"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                text: row.item.status ?? ""
            }
        }
        ThemedText {
            id: size
            style: "mono"
            font.weight: Font.DemiBold
            text: row.item.sizeText ?? ""
        }
    }
}
