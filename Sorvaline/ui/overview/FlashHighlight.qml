import QtQuick
import Sorvaline

// A tinted band behind an element while `isOn`: it fills its parent's height and reaches 8 points past
// it on the left and right, and fades in and out. Put it first among the parent's children.
Rectangle {
    property bool isOn: false
    property color tint: Theme.accentTint

    anchors.fill: parent
    anchors.leftMargin: -8
    anchors.rightMargin: -8
    radius: 6
    color: isOn ? tint : Qt.rgba(tint.r, tint.g, tint.b, 0)
    Accessible.ignored: true

    Behavior on color {
        ColorAnimation {
            duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
            easing.bezierCurve: Motion.curve
        }
    }
}
