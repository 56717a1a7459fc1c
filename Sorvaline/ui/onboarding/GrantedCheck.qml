import QtQuick
import Sorvaline

// A white check on a green disc that grows from half size when it appears, unless motion is reduced.
Item {
    id: check
    objectName: "grantedCheck"

    property bool appeared: false

    width: 40
    height: 40
    implicitWidth: 40
    implicitHeight: 40
    Accessible.ignored: true
    scale: appeared || Motion.reduceMotion ? 1 : 0.5

    Behavior on scale {
        enabled: !Motion.reduceMotion
        NumberAnimation { duration: Motion.springDuration; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.green
    }
    Symbol {
        anchors.centerIn: parent
        symbol: "checkmark"
        tint: Theme.rgba(0xFFFFFF, 1)
        size: 20
    }

    Component.onCompleted: {
        if (!Motion.reduceMotion)
            appeared = true
    }
}
