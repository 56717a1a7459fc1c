import QtQuick
import Sorvaline

// One cleanup card: the front with its title, size, split or lines, Details link and trash control,
// and the confirm side it turns to while it waits for the user. The phase comes from the action view
// model; the card turns it into a pose (tilt, scale, shadow, lid, flip, glow, bits) and animates it,
// shakes when a cleanup fails, and squashes its can and flashes green when one finishes.
Item {
    id: card

    // What the card shows (CardValues::content) and its phase (CardValues::phase).
    property var content: ({})
    property var phase: ({ kind: "idle" })
    property string reminder
    property string accessibleLabel
    // The overview's freed-space flight; the card shows the label while it has not landed.
    property bool hasFlight: false
    property string flightKey
    property real flightBytes: 0
    property bool flightLanded: false
    // Cards of a section page have no Details link.
    property bool offersDetails: false

    signal trash(string key)
    signal confirm(string key, var plan)
    signal cancel(string key)
    signal undo(string key)
    signal details(int section, string itemID)

    // Kept for as long as the card keeps its place in the grid.
    property int shakes: 0
    property int squashes: 0
    property bool flashing: false
    property var shownPlan: null

    readonly property string phaseKind: phase.kind ?? "idle"
    readonly property var pose: CardLook.pose(phaseKind, Motion.reduceMotion)
    readonly property bool confirming: phaseKind === "confirming"
    readonly property var backPlan: confirming ? phase.plan
                                  : shownPlan ?? ({ kind: "regular", bytes: content.bytes ?? 0, undoDays: -1 })
    property real shakeTrigger: 0
    readonly property Item freedLabelItem: front.freedLabelItem

    implicitWidth: 300
    implicitHeight: Math.max(front.implicitHeight, confirming ? back.implicitHeight : 0)

    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleLabel

    // A card turned from its trash while the trash held the keys (pressed by them, or clicked) hands them
    // to its confirm side, and back to its trash when it turns back.
    property bool keysOnBack: false
    onConfirmingChanged: {
        if (confirming) {
            Qt.callLater(card.showBack)
        } else if (keysOnBack) {
            keysOnBack = false
            Qt.callLater(front.takeKeys)
        }
    }
    // The whole page waits on a turned card, so it comes into view wherever it was turned from.
    function showBack() {
        ScrollReveal.show(card, 8)
        if (front.trashPressedWithKeys)
            back.takeKeys()
    }
    Connections {
        target: back
        function onHoldsKeysChanged() { if (card.confirming) card.keysOnBack = back.holdsKeys }
    }
    onPhaseKindChanged: {
        if (phaseKind === "confirming") {
            shownPlan = phase.plan
        } else if (phaseKind === "finished") {
            squashes += 1
            flashing = true
            flashEnd.restart()
        } else if (phaseKind === "failed") {
            shakes += 1
            shakeAnimation.restart()
        }
    }
    Timer {
        id: flashEnd
        interval: 900
        onTriggered: card.flashing = false
    }
    NumberAnimation {
        id: shakeAnimation
        target: card
        property: "shakeTrigger"
        to: card.shakes
        duration: 400
        easing.type: Easing.Linear
    }

    // Animated as one: every number the pose gives.
    property real tilt: pose.tiltDegrees
    property real grow: pose.scale
    property real shadow: pose.shadowRadius
    property real flip: pose.flipDegrees
    Behavior on tilt { NumberAnimation { duration: card.poseDuration; easing.type: card.poseEasing } }
    Behavior on grow { NumberAnimation { duration: card.poseDuration; easing.type: card.poseEasing } }
    Behavior on shadow { NumberAnimation { duration: card.poseDuration; easing.type: card.poseEasing } }
    Behavior on flip { NumberAnimation { duration: card.poseDuration; easing.type: card.poseEasing } }
    readonly property int poseDuration: Motion.reduceMotion ? Motion.reducedDuration : Motion.springDuration
    readonly property int poseEasing: Motion.reduceMotion ? Easing.OutQuad : Easing.OutBack

    Item {
        id: body
        width: card.width
        height: card.height
        transform: [
            Scale {
                origin.x: body.width / 2
                origin.y: body.height / 2
                xScale: card.grow
                yScale: card.grow * Math.cos(card.tilt * Math.PI / 180)
            },
            ShakeTransform { trigger: card.shakeTrigger }
        ]

        FlashHighlight {
            objectName: "flash"
            isOn: card.flashing
            tint: Qt.rgba(0.204, 0.761, 0.478, 0.18)
        }
        // The drop shadow, in plain layers: black at 0.22 in all, its offset a third of its radius.
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                readonly property real spread: card.shadow * (index + 1) / 6
                x: -spread
                y: -spread + card.shadow / 3
                width: body.width + 2 * spread
                height: body.height + 2 * spread
                radius: 14 + spread
                color: Qt.rgba(0, 0, 0, 0.22 / 3 * (card.shadow / 18))
            }
        }

        CardFront {
            id: front
            objectName: "front"
            width: body.width
            height: body.height
            cardContent: card.content
            phase: card.phase
            pose: card.pose
            squashes: card.squashes
            showsFreed: card.hasFlight && !card.flightLanded && card.flightKey === (card.content.key ?? "")
            freedBytes: card.flightBytes
            offersDetails: card.offersDetails && card.content.detailsSection !== undefined
                           && card.content.detailsSection >= 0
            enabled: !card.confirming
            visible: opacity > 0
            opacity: Motion.reduceMotion ? (card.confirming ? 0 : 1) : (Math.abs(card.flip) < 90 ? 1 : 0)
            Behavior on opacity {
                enabled: Motion.reduceMotion
                NumberAnimation { duration: Motion.reducedDuration; easing.type: Easing.OutQuad }
            }
            transform: Scale {
                origin.x: front.width / 2
                xScale: Motion.reduceMotion ? 1 : Math.abs(Math.cos(card.flip * Math.PI / 180))
            }
            Accessible.ignored: card.confirming
            onTrash: card.trash(card.content.key)
            onUndo: card.undo(card.content.key)
            onDone: card.cancel(card.content.key)
            onDetails: (section, itemID) => card.details(section, itemID)
        }
        CardBack {
            id: back
            objectName: "back"
            width: body.width
            height: body.height
            title: card.content.title ?? ""
            isActive: card.confirming
            plan: card.backPlan
            tone: card.content.tone ?? "safe"
            reminder: card.reminder
            readonly property real angle: Motion.reduceMotion ? 0 : card.flip - 180
            visible: opacity > 0
            opacity: Motion.reduceMotion ? (card.confirming ? 1 : 0) : (Math.abs(angle) < 90 ? 1 : 0)
            Behavior on opacity {
                enabled: Motion.reduceMotion
                NumberAnimation { duration: Motion.reducedDuration; easing.type: Easing.OutQuad }
            }
            transform: Scale {
                origin.x: back.width / 2
                xScale: Math.abs(Math.cos(back.angle * Math.PI / 180))
            }
            Accessible.ignored: !card.confirming
            onConfirmed: plan => card.confirm(card.content.key, plan)
            onCancelled: card.cancel(card.content.key)
        }
    }
}
