import QtQuick
import Sorvaline

// A part of a bucket split ("safe", "comesBack", "yourCall", "inUse", "needs") as a small capsule
// in the part's colour, its title in a tint that stays readable on it.
Item {
    id: tag

    property string part: "safe"

    readonly property color partColour: Buckets.splitPartColour(part)
    readonly property var textColours: Buckets.tagTextColours(part)
    readonly property color textColour: Appearance.dark ? textColours.dark : textColours.light

    implicitWidth: title.implicitWidth + 16
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(tag.partColour.r, tag.partColour.g, tag.partColour.b, 0.15)
    }
    Text {
        id: title
        anchors.centerIn: parent
        text: Buckets.splitPartTitle(tag.part)
        textFormat: Text.PlainText
        font: Theme.systemFont(11, Font.Medium)
        color: tag.textColour
        maximumLineCount: 1
    }
}
