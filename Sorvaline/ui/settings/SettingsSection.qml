import QtQuick
import Sorvaline

// A titled group of rows on a card, with an optional footer under it.
Column {
    id: section

    property string header
    property string footer
    default property alias rows: card.data

    spacing: 6

    ThemedText {
        objectName: "sectionHeader"
        x: 4
        text: section.header
        style: "headline"
        color: Theme.textSecondary
    }
    Rectangle {
        width: section.width
        height: card.height
        radius: 10
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        Column {
            id: card
            width: parent.width
        }
    }
    SettingsFooter {
        objectName: "sectionFooter"
        visible: section.footer !== ""
        x: 4
        width: section.width - 8
        text: section.footer
    }
}
