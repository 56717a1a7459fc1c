import QtQuick
import Sorvaline

// What shows instead of the list when the filters hide every item. Signal `cleared()`.
Column {
    id: view
    signal cleared()
    spacing: 8
    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: "line.3.horizontal.decrease.circle"
        size: 32
        tint: Theme.textSecondary
    }
    ThemedText {
        anchors.horizontalCenter: parent.horizontalCenter
        style: "title3"
        font.weight: Font.DemiBold
        text: Texts.text("No matches")
    }
    ThemedText {
        anchors.horizontalCenter: parent.horizontalCenter
        style: "callout"
        color: Theme.textSecondary
        text: Texts.text("Nothing in this list matches the filters.")
    }
    PressButton {
        objectName: "clearFiltersButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: Texts.text("Clear filters")
        onClicked: view.cleared()
    }
}
