import QtQuick
import Sorvaline

// The keyboard-focus mark of a control: a ring just outside it while it takes the keys, so that a
// key press never goes to a control the user cannot see. It fills its parent, so it goes in the
// control or its background; it appears and goes at once, never in a fade.
Rectangle {
    required property Item control
    // The corner radius of what it surrounds.
    property real controlRadius: 6

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accentRing
    visible: control.activeFocus
    z: 10
}
