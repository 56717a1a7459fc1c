import QtQuick
import Sorvaline

// The fill of one part of the disk: a bucket ("needs", "safe", "comesBack", "yourCall", "notShown")
// or "quarantine". Takes whatever size it is given.
Item {
    id: swatch

    property string part
    property real radius: 0

    readonly property var solid: ({
        needs: Theme.rgba(0x8E8E8E, 1),
        safe: Theme.rgba(0x34C27A, 1),
        comesBack: Theme.rgba(0xE8B23A, 1),
        yourCall: Theme.rgba(0x4A90E2, 1),
        quarantine: Theme.graphite
    })
    readonly property color color: solid[part] ?? "transparent"

    Rectangle {
        anchors.fill: parent
        visible: swatch.part !== "notShown"
        radius: swatch.radius
        color: swatch.color
    }
    Loader {
        anchors.fill: parent
        active: swatch.part === "notShown"
        sourceComponent: StripedFill {
            base: Theme.adaptive(0x4A4A4A, 1, 0xC8C8C8, 1)
            stripe: Theme.gray
            spacing: 5
            radius: swatch.radius
        }
    }
}
