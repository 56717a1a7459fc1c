import QtQuick
import Sorvaline

// The confirm side of a cleanup card: what would be freed, what happens to the files, an optional
// backup reminder, Cancel, and Remove, or a hold button when something cannot be undone. Only the
// active back takes the Escape key.
ThemedCard {
    id: back

    property string title
    property bool isActive: false
    // {kind: "regular" | "hold", bytes, undoDays, onlySnapshots}
    property var plan: ({ kind: "regular", bytes: 0, undoDays: -1 })
    property string tone: "safe"
    property string reminder
    signal confirmed(var plan)
    signal cancelled()

    readonly property bool holds: plan.kind === "hold"
    readonly property var lines: CardLook.backLines(plan)
    readonly property var figure: ByteText.split(ByteText.format(plan.bytes ?? 0))

    padding: 16
    enabled: isActive
    implicitHeight: Math.max(132, stack.implicitHeight + 8 + Math.max(28, cancel.implicitHeight)) + 2 * padding

    // The keys start on Cancel, as in every confirmation, so a key pressed at once removes nothing.
    function takeKeys() { cancel.forceActiveFocus(Qt.TabFocusReason) }
    readonly property bool holdsKeys: cancel.activeFocus || remove.activeFocus || hold.activeFocus

    Shortcut {
        sequence: "Escape"
        enabled: back.isActive
        onActivated: back.cancelled()
    }

    Item {
    id: inner
    width: back.width - 2 * back.padding
    height: back.height - 2 * back.padding
    Column {
        id: stack
        width: inner.width
        spacing: 8
        ThemedText {
            width: parent.width
            style: "subheadline"
            color: Theme.textSecondary
            text: back.title
            elide: Text.ElideRight
        }
        ThemedText {
            objectName: "sizeUnknown"
            visible: back.holds && (back.plan.bytes ?? 0) === 0
            style: "title3"
            text: Texts.text("Size unknown")
        }
        BigNumber {
            visible: !(back.holds && (back.plan.bytes ?? 0) === 0)
            size: BigNumber.Size.MD
            value: back.figure.value ?? ""
            unit: back.figure.unit ?? ""
        }
        Column {
            width: parent.width
            spacing: 4
            ThemedText {
                objectName: "firstLine"
                width: parent.width
                style: "subheadline"
                text: back.lines[0] ?? ""
                wrapMode: Text.Wrap
            }
            ThemedText {
                objectName: "secondLine"
                width: parent.width
                style: "subheadline"
                color: Theme.textSecondary
                text: back.lines[1] ?? ""
                wrapMode: Text.Wrap
            }
        }
        ThemedText {
            objectName: "reminder"
            visible: back.reminder !== ""
            width: parent.width
            style: "subheadline"
            color: Theme.textTertiary
            text: back.reminder
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: buttons
        width: inner.width
        height: Math.max(cancel.implicitHeight, 28)
        anchors.bottom: inner.bottom
        PressButton {
            id: cancel
            objectName: "cancelButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: PressButton.Kind.Secondary
            text: Texts.text("Cancel")
            onClicked: back.cancelled()
        }
        HoldToConfirmButton {
            id: hold
            objectName: "holdButton"
            visible: back.holds
            enabled: back.isActive && back.holds
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            title: Texts.text("Hold to remove")
            onConfirmed: back.confirmed(back.plan)
        }
        Rectangle {
            id: remove
            objectName: "removeButton"
            visible: !back.holds
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: removeLabel.implicitWidth + 24
            height: Math.max(28, removeLabel.implicitHeight + 8)
            radius: 6
            readonly property color base: back.tone === "comesBack" ? "#E8B23A"
                                        : back.tone === "needs" ? "#8E8E8E"
                                        : back.tone === "yourCall" ? "#4A90E2" : "#34C27A"
            color: removeArea.pressed ? Qt.darker(base, 1.1) : base
            scale: removeArea.pressed && !Motion.reduceMotion ? 0.97 : 1
            Behavior on scale {
                NumberAnimation {
                    duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.springDuration
                    easing.type: Easing.OutQuad
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: removeLabel.text
            Accessible.onPressAction: if (back.isActive) back.confirmed(back.plan)
            activeFocusOnTab: visible && back.isActive
            Keys.onSpacePressed: if (back.isActive) back.confirmed(back.plan)
            FocusRing { control: remove }
            Text {
                id: removeLabel
                anchors.centerIn: parent
                text: Texts.text("Remove")
                textFormat: Text.PlainText
                font: Theme.systemFont(12, Font.DemiBold)
                color: "#0B1A12"
            }
            MouseArea {
                id: removeArea
                anchors.fill: parent
                onPressed: remove.forceActiveFocus(Qt.MouseFocusReason)
                onClicked: back.confirmed(back.plan)
            }
        }
    }
    }
}
