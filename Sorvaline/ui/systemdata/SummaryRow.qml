import QtQuick
import Sorvaline

// One item the page shows but never offers for removal: no checkbox, no button, no disclosure.
// `item` is a row map of SystemDataContent.
Item {
    id: row
    property var item: ({})

    implicitHeight: Math.max(textColumn.implicitHeight, 28) + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: (item.title ?? "") + ", " + (item.sizeText ?? "")

    ItemStripe {
        item: ItemTexts.describe(row.item.item)
        height: parent.height
    }
    Row {
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 12
        IconTile {
            symbol: row.item.symbol ?? "folder"
            size: 28
        }
        Column {
            id: textColumn
            spacing: 2
            width: parent.width - 28 - 12 - size.width - 12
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
        }
        ThemedText {
            id: size
            style: "mono"
            font.weight: Font.DemiBold
            text: row.item.sizeText ?? ""
        }
    }
}
