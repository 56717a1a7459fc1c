import QtQuick
import Sorvaline

// The treatment every row of the safety-net page gets: 8 points in from each side, 1 point above and
// below, over a clear rounded background inset 4 points.
Item {
    default property alias content: holder.data
    implicitHeight: holder.childrenRect.height + 2
    width: parent ? parent.width : 0

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        radius: 8
        color: "transparent"
    }
    Item {
        id: holder
        x: 8
        y: 1
        width: parent.width - 16
        height: childrenRect.height
    }
}
