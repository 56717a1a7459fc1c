import QtQuick
import Sorvaline

// The header of one worktree origin group: the tool's name and how many items it made.
Item {
    id: header
    property string title
    property int count: 0
    implicitHeight: row.implicitHeight + 12
    Accessible.role: Accessible.Heading
    Accessible.name: title + ", " + count

    Row {
        id: row
        x: 4
        y: 8
        spacing: 8
        ThemedText {
            anchors.verticalCenter: parent.verticalCenter
            style: "subheadline"
            color: Theme.textSecondary
            text: header.title
        }
        ThemedText {
            objectName: "count"
            anchors.verticalCenter: parent.verticalCenter
            style: "monoSm"
            color: Theme.textTertiary
            text: String(header.count)
        }
    }
}
