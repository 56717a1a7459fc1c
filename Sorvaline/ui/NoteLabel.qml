import QtQuick
import Sorvaline

// A symbol and a short note in the subheadline style.
Row {
    property string text
    property string symbol: "info.circle"

    spacing: 6
    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        symbol: parent.symbol
        tint: Theme.textSecondary
        size: 11
    }
    ThemedText {
        anchors.verticalCenter: parent.verticalCenter
        style: "subheadline"
        color: Theme.textSecondary
        text: parent.text
    }
}
