import QtQuick
import Sorvaline

// One tool as the overview's cleanup card, with the "Items (n)" line under it. A tap anywhere on an
// idle card opens or closes its list, as does the line; in every other phase only the card's own
// controls take clicks. The open card wears a thin outline unless it is busy.
//
// `content`, `phase` and `accessibleLabel` are the card values of the tool's row of
// ItemsPageModel.tools; `page` runs the card's actions.
Item {
    id: toolRow

    property ItemsPageModel page
    property string source
    property var content: ({})
    property var phase: ({ kind: "idle" })
    property string reminder
    property string accessibleLabel
    property int itemCount: 0
    property bool isExpanded: false

    readonly property string phaseKind: phase.kind ?? "idle"
    readonly property bool busy: phaseKind === "confirming" || phaseKind === "cleaning" || phaseKind === "lifted"

    function toggle() { toolRow.page.toggleCard(toolRow.source) }

    implicitWidth: 300
    implicitHeight: card.implicitHeight + 8 + disclosure.implicitHeight

    CleanCard {
        id: card
        objectName: "card"
        width: toolRow.width
        height: implicitHeight
        content: toolRow.content
        phase: toolRow.phase
        reminder: toolRow.reminder
        accessibleLabel: toolRow.accessibleLabel
        offersDetails: false
        onTrash: toolRow.page.trashCard(toolRow.source)
        onConfirm: toolRow.page.confirmCard(toolRow.source)
        onCancel: toolRow.page.cancelCard(toolRow.source)
        onUndo: toolRow.page.undoCard(toolRow.source)

        // The card's controls take their clicks first; a tap elsewhere on it lands here.
        TapHandler {
            objectName: "cardTap"
            enabled: toolRow.phaseKind === "idle"
            onTapped: toolRow.toggle()
        }
        Rectangle {
            objectName: "outline"
            anchors.fill: parent
            visible: toolRow.isExpanded && !toolRow.busy
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: Theme.borderStrong
        }
    }
    ItemsDisclosure {
        id: disclosure
        objectName: "disclosure"
        y: card.height + 8
        count: toolRow.itemCount
        title: toolRow.content.title ?? ""
        isExpanded: toolRow.isExpanded
        enabled: toolRow.phaseKind === "idle"
        onClicked: toolRow.toggle()
    }
}
