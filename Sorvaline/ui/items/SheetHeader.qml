import QtQuick
import Sorvaline

// A sheet's header: a symbol tile beside its title and message.
Row {
    id: header
    property string symbol
    property string title
    property string message
    spacing: 12
    IconTile {
        symbol: header.symbol
        size: 40
    }
    Column {
        width: header.width - 52
        spacing: 4
        ThemedText {
            objectName: "sheetTitle"
            width: parent.width
            style: "title3"
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            text: header.title
        }
        ThemedText {
            width: parent.width
            style: "callout"
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            text: header.message
        }
    }
}
