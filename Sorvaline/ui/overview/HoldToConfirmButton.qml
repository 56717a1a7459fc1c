import QtQuick
import Sorvaline

// Confirms what cannot be undone: the press must be held while the red bar fills, 1.5 s; letting go
// earlier, or moving more than 24 points away, runs the bar back. From the keyboard Space is held the
// same way, so no single key press confirms it; assistive technologies get a "Remove permanently"
// action that confirms at once.
Item {
    id: button

    property string title
    signal confirmed()

    readonly property real fraction: hold.fraction
    readonly property bool holding: !hold.idle
    property point pressedAt

    implicitWidth: label.implicitWidth + 24
    implicitHeight: Math.max(28, label.implicitHeight + 8)

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: Texts.text("Press and hold until the bar fills.")
    Accessible.onPressAction: hold.confirmNow()

    HoldConfirmation {
        id: hold
        reduceMotion: Motion.reduceMotion
        onConfirmed: button.confirmed()
    }
    activeFocusOnTab: enabled && visible
    property bool keyHolding: false
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat && !keyHolding) {
            keyHolding = true
            hold.press()
        }
    }
    Keys.onReleased: event => {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat && keyHolding) {
            keyHolding = false
            hold.release()
        }
    }
    // The keys gone elsewhere let go, as a pointer that leaves does.
    onActiveFocusChanged: if (!activeFocus && keyHolding) { keyHolding = false; hold.release() }
    FocusRing { control: button }
    Component.onDestruction: hold.abandon()
    onEnabledChanged: if (!enabled) hold.abandon()

    // The fill: the deep red base, and the bright part from the leading edge, cut square at its end.
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.accentPressed
    }
    Item {
        objectName: "holdFill"
        width: button.width * button.fraction
        height: button.height
        clip: true
        Rectangle {
            width: button.width
            height: button.height
            radius: 6
            color: Theme.accent
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.title
        textFormat: Text.PlainText
        font: Theme.systemFont(12, Font.DemiBold)
        color: "#FFFFFF"
        maximumLineCount: 1
    }
    MouseArea {
        id: area
        anchors.fill: parent
        property bool tracking: false
        onPressed: mouse => {
            button.forceActiveFocus(Qt.MouseFocusReason)
            button.pressedAt = Qt.point(mouse.x, mouse.y)
            tracking = true
            hold.press()
        }
        onPositionChanged: mouse => {
            if (!tracking)
                return
            const dx = mouse.x - button.pressedAt.x
            const dy = mouse.y - button.pressedAt.y
            if (Math.sqrt(dx * dx + dy * dy) > 24) {
                tracking = false
                hold.release()
            }
        }
        onReleased: if (tracking) { tracking = false; hold.release() }
        onCanceled: if (tracking) { tracking = false; hold.release() }
    }
}
