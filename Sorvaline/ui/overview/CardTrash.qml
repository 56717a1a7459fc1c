import QtQuick
import Sorvaline

// A card's trash control: the trash can in the card's colour while the card works, grey otherwise,
// on a faint circle; the falling bits run over its top while the card cleans.
Item {
    id: control

    property var content: ({})
    property var phase: ({ kind: "idle" })
    property var pose: ({})
    property int squashes: 0
    signal trash()

    readonly property string phaseKind: phase.kind ?? "idle"
    readonly property bool working: phaseKind === "confirming" || phaseKind === "cleaning" || phaseKind === "lifted"
    readonly property bool shown: content.showsTrash || (content.group !== "macNeeds" && phaseKind !== "idle")
    readonly property color tint: working ? (content.tone === "comesBack" ? "#E8B23A" : "#34C27A") : Theme.textSecondary

    visible: shown
    width: shown ? circle.width : 0
    height: shown ? circle.height : 0
    enabled: content.showsTrash === true
             && (phaseKind === "idle" || phaseKind === "finished" || phaseKind === "failed")

    Accessible.role: Accessible.Button
    Accessible.name: Texts.text("Clean up")
    Accessible.description: content.title ?? ""
    Accessible.onPressAction: if (enabled) control.press()
    activeFocusOnTab: enabled && shown
    // Whether the trash held the keys when last pressed (Space, or a click, which gives it them), so
    // that the card's confirm side takes them next.
    property bool pressedWithKeys: false
    function press() {
        pressedWithKeys = activeFocus
        trash()
    }
    Keys.onSpacePressed: control.press()

    Rectangle {
        id: circle
        width: lid.width + 12
        height: width
        radius: width / 2
        color: Theme.fill
        opacity: control.enabled || control.working ? 1 : 0.5
        TrashLid {
            id: lid
            anchors.centerIn: parent
            lidDegrees: control.pose.lidDegrees ?? 0
            squashes: control.squashes
            tint: control.tint
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onPressed: control.forceActiveFocus(Qt.MouseFocusReason)
            onClicked: control.press()
        }
        FocusRing { control: control; controlRadius: circle.radius }
    }
    FallingBitsView {
        objectName: "fallingBits"
        visible: control.pose.showsParticles === true
        tint: control.tint
        anchors.horizontalCenter: circle.horizontalCenter
        y: 6
    }
}
