import QtQuick
import Sorvaline

// The front of a cleanup card: title, size (counting down while it cleans, with the freed label
// beside it when its bytes are about to fly), the split bar and rows or the status lines, the Details
// link and the trash control; a green border breathes over it while it cleans.
ThemedCard {
    id: front

    property var cardContent: ({})
    property var phase: ({ kind: "idle" })
    property var pose: ({})
    property int squashes: 0
    property bool showsFreed: false
    property real freedBytes: 0
    property bool offersDetails: false
    signal trash()
    signal undo()
    signal done()
    // The section "Details" opens, and the item whose row it opens at (empty: the section's top).
    signal details(int section, string itemID)

    readonly property string phaseKind: phase.kind ?? "idle"
    readonly property bool showsSplit: (cardContent.rows ?? []).length > 0
                                       && phaseKind !== "finished" && phaseKind !== "failed"
    readonly property real shownBytes: phaseKind === "cleaning" ? (phase.toGo ?? 0) : (cardContent.bytes ?? 0)
    readonly property var figure: ByteText.split(ByteText.format(shownBytes))
    readonly property bool trashPressedWithKeys: trashControl.pressedWithKeys
    function takeKeys() {
        if (trashControl.activeFocusOnTab)
            trashControl.forceActiveFocus(Qt.TabFocusReason)
    }
    // Where the freed-space flight takes off.
    readonly property Item freedLabelItem: freedLabel

    padding: 16
    implicitHeight: Math.max(132, column.implicitHeight + (detailsLink.visible ? detailsLink.height + 8 : 0))
                    + 2 * padding

    Item {
    id: inner
    width: front.width - 2 * front.padding
    height: front.height - 2 * front.padding
    CardTrash {
        id: trashControl
        objectName: "trashControl"
        // Made first so that Tab reads the card as the eye does, the trash at the top before
        // "Details" at the bottom; drawn over the rest.
        z: 1
        anchors.right: inner.right
        anchors.top: inner.top
        content: front.cardContent
        phase: front.phase
        pose: front.pose
        squashes: front.squashes
        onTrash: front.trash()
    }
    Column {
        id: column
        anchors.left: inner.left
        anchors.right: trashControl.left
        anchors.rightMargin: 12
        spacing: 8
        ThemedText {
            width: parent.width
            style: "subheadline"
            color: Theme.textSecondary
            text: front.cardContent.title ?? ""
            elide: Text.ElideRight
        }
        Row {
            spacing: 8
            ThemedText {
                objectName: "sizeUnknown"
                visible: front.cardContent.sizeUnknown === true
                style: "title3"
                text: Texts.text("Size unknown")
            }
            BigNumber {
                objectName: "figure"
                visible: front.cardContent.sizeUnknown !== true
                size: BigNumber.Size.MD
                value: front.figure.value ?? ""
                unit: front.figure.unit ?? ""
            }
            FreedLabel {
                id: freedLabel
                objectName: "freedLabel"
                visible: front.showsFreed
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                bytes: front.freedBytes
            }
        }
        Column {
            visible: front.showsSplit
            width: parent.width
            spacing: 8
            CardSplitBar {
                width: parent.width
                rows: front.cardContent.rows ?? []
                fractions: front.cardContent.fractions ?? []
                barHeight: 6
            }
            CardBucketRows {
                width: parent.width
                rows: front.cardContent.rows ?? []
            }
        }
        CardStatusLines {
            visible: !front.showsSplit
            width: parent.width
            height: visible ? implicitHeight : 0
            content: front.cardContent
            phase: front.phase
            onUndo: front.undo()
            onDone: front.done()
        }
    }
    LinkButton {
        id: detailsLink
        objectName: "detailsLink"
        visible: front.offersDetails && front.phaseKind === "idle"
        anchors.left: inner.left
        anchors.bottom: inner.bottom
        text: Texts.text("Details")
        Accessible.description: front.cardContent.title ?? ""
        onClicked: front.details(front.cardContent.detailsSection, front.cardContent.detailsItemID ?? "")
    }
    }

    // Over the whole card while it cleans: a green border, breathing unless motion is reduced.
    Rectangle {
        id: glow
        objectName: "cleaningGlow"
        x: -front.padding
        y: -front.padding
        width: front.width
        height: front.height
        radius: 14
        color: "transparent"
        border.color: Theme.green
        border.width: 2
        visible: opacity > 0
        opacity: front.phaseKind === "cleaning" ? (front.pose.pulses ? breath : 0.8) : 0
        property real breath: 0.35
        Behavior on opacity { NumberAnimation { duration: Motion.reducedDuration } }
        SequentialAnimation on breath {
            running: front.phaseKind === "cleaning" && front.pose.pulses === true
            loops: Animation.Infinite
            NumberAnimation { to: 0.95; duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve }
            NumberAnimation { to: 0.35; duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve }
        }
        // The glow around it, in plain layers.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: 18
            color: "transparent"
            border.color: Theme.green
            border.width: 4
            opacity: front.pose.pulses ? (glow.breath - 0.35) / 0.6 * 0.5 * 0.5 : 0
        }
    }
}
