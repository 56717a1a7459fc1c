import QtQuick
import Sorvaline

// The keyboard-focus mark of a control: a ring just outside it while it takes the keys, so that a
// key press never goes to a control the user cannot see. It fills its parent, so it goes in the
// control or its background; it appears and goes at once, never in a fade.
//
// Two tones: the ring stands out from every surface it lies on, and a halo between it and the control
// stands out from the ring, so it still reads around a control of the ring's own colour.
Item {
    id: focusRing

    required property Item control
    // The corner radius of what it surrounds.
    property real controlRadius: 6

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    // As on the desktops, a click hides the ring until the next key: the window shows where the keys
    // are only while the user steers by them.
    visible: control.activeFocus && InputWatch.byKeys
    z: 10
    // Drawn whole, then placed: under a scale (a lifted or turned card) the software renderer draws a
    // rounded border piece by piece at fractional places, and the pieces part, leaving a gap or a step
    // at one end of the ring.
    layer.enabled: visible
    layer.smooth: true

    Rectangle {
        objectName: "ring"
        anchors.fill: parent
        radius: focusRing.controlRadius + 3
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRing
    }
    Rectangle {
        objectName: "halo"
        anchors.fill: parent
        anchors.margins: 2
        radius: focusRing.controlRadius + 1
        color: "transparent"
        border.width: 1
        border.color: Theme.focusHalo
    }
}
