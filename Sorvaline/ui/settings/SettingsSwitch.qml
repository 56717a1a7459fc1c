import QtQuick
import QtQuick.Templates as T
import Sorvaline

// The settings toggle: an accent track while on. It only reports taps (`toggled`); its state always
// comes from the view model, so it never drifts from what was stored.
T.Switch {
    id: control

    implicitWidth: 34
    implicitHeight: 20
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4

    indicator: Rectangle {
        x: 0
        y: (control.height - height) / 2
        width: 34
        height: 20
        radius: 10
        color: control.checked ? Theme.accent : Theme.fillStrong
        Behavior on color { ColorAnimation { duration: Motion.reducedDuration } }
        FocusRing { control: control; controlRadius: 10 }
        Rectangle {
            width: 16
            height: 16
            radius: 8
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "#FFFFFF"
            border.width: 1
            border.color: Theme.border
            Behavior on x { NumberAnimation { duration: Motion.reduceMotion ? 0 : Motion.reducedDuration; easing.type: Easing.OutQuad } }
        }
    }
}
