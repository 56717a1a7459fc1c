import QtQuick
import Sorvaline

// The application's icon at a given size: a red tile with the disk split drawn in white.
Item {
    id: tile
    property real size: 96

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: tile.size * 0.225
        color: Theme.rgba(0xD7261E, 1)
    }
    Row {
        anchors.centerIn: parent
        spacing: Math.max(1, tile.size * 0.04)
        Repeater {
            model: [0.30, 0.24, 0.20, 0.26]
            Rectangle {
                width: tile.size * 0.6 * modelData
                height: tile.size * 0.12
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 1 - index * 0.18)
            }
        }
    }
}
