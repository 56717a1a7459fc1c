import QtQuick
import Sorvaline

// A day count with a stepper: the title, the count, and minus and plus that stop at the bounds.
SettingsRow {
    id: row

    property string title
    property int value
    property int from: 1
    property int to: 365
    readonly property alias decrementButton: minus
    readonly property alias incrementButton: plus
    readonly property alias valueLabel: count
    signal stepped(int value)

    ThemedText {
        y: (minus.height - height) / 2
        width: parent.width - count.width - minus.width - plus.width - 24
        text: row.title
        style: "body"
        wrapMode: Text.Wrap
    }
    ThemedText {
        id: count
        objectName: "dayCount"
        x: minus.x - width - 10
        y: (minus.height - height) / 2
        text: SettingsTexts.dayCount(row.value)
        color: Theme.textSecondary
        Behavior on text {
            enabled: !Motion.reduceMotion
            SequentialAnimation {
                NumberAnimation { target: count; property: "opacity"; to: 0.3; duration: 60 }
                PropertyAction { }
                NumberAnimation { target: count; property: "opacity"; to: 1; duration: 180; easing.type: Easing.OutQuad }
            }
        }
    }
    PressButton {
        id: minus
        objectName: "decrement"
        x: plus.x - width - 4
        small: true
        text: "−"
        enabled: row.value > row.from
        onClicked: row.stepped(row.value - 1)
    }
    PressButton {
        id: plus
        objectName: "increment"
        x: parent.width - width
        small: true
        text: "+"
        enabled: row.value < row.to
        onClicked: row.stepped(row.value + 1)
    }
}
