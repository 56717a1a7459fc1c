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

    // Focus a click gave marks nothing the user steers by keys. A window coming back or a popup
    // handing the keys back keeps what the focus was; Tab, a shortcut or the program's own choice
    // (a sheet opening on its cancel button) show the ring. An item that is no Control tells no
    // reason, and shows the ring whenever it has the keys.
    property bool pointerFocused: false
    function noteFocusReason() {
        const reason = control.focusReason
        if (reason === Qt.MouseFocusReason)
            pointerFocused = true
        else if (reason !== Qt.ActiveWindowFocusReason && reason !== Qt.PopupFocusReason)
            pointerFocused = false
    }
    Connections {
        target: focusRing.control
        ignoreUnknownSignals: true
        function onFocusReasonChanged() { focusRing.noteFocusReason() }
    }
    Component.onCompleted: if (control.focusReason !== undefined) noteFocusReason()

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    visible: control.activeFocus && !pointerFocused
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
