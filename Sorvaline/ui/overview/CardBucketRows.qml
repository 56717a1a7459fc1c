import QtQuick
import Sorvaline

// How a card's bytes divide: a dot, a title and a size per part.
Column {
    id: rowsView

    property var rows: []

    spacing: 4

    Repeater {
        model: rowsView.rows
        delegate: Item {
            required property var modelData
            objectName: "bucketRow"
            width: rowsView.width
            height: title.implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.title + ", " + ByteText.format(modelData.bytes)
            Rectangle {
                id: dot
                width: 8
                height: 8
                radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: Buckets.splitPartColour(modelData.part)
            }
            ThemedText {
                id: title
                anchors.left: dot.right
                anchors.leftMargin: 8
                anchors.right: size.left
                anchors.rightMargin: 8
                style: "subheadline"
                color: modelData.part === "inUse" ? Theme.textSecondary : Theme.text
                text: modelData.title
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ThemedText {
                id: size
                anchors.right: parent.right
                style: "subheadline"
                color: title.color
                text: ByteText.format(modelData.bytes)
            }
        }
    }
}
