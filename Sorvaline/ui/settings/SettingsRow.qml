import QtQuick
import Sorvaline

// One row of a settings section: padded content with a hairline above it unless it comes first.
Item {
    id: row

    default property alias content: holder.data
    property bool first: false
    property real verticalPadding: 10

    width: parent ? parent.width : 0
    implicitHeight: holder.childrenRect.height + verticalPadding * 2
    height: visible ? implicitHeight : 0

    Rectangle {
        visible: !row.first
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        height: 1
        color: Theme.divider
    }
    Item {
        id: holder
        x: 14
        y: row.verticalPadding
        width: row.width - 28
    }
}
