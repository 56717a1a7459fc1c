import QtQuick
import Sorvaline

// One tool as a cleanup card: its title, what it holds and what the trash button may free, and the
// confirm side while its cleanup waits for consent. A tap on an idle card opens or closes its list.
//
// The fields are one row of ItemsPageModel.tools; `page` runs the card's actions.
Item {
    id: card
    property var page
    property string source
    property string title
    property string symbol
    property real total: 0
    property real cleanable: 0
    property int itemCount: 0
    property string phase: "idle"
    property string phaseMessage
    property string reminder
    property bool holdToConfirm: false
    property bool expanded: false
    readonly property bool busy: phase === "lifted" || phase === "confirming" || phase === "cleaning"

    implicitWidth: 300
    implicitHeight: body.height + 8 + disclosure.height

    ThemedCard {
        id: body
        width: card.width
        height: 148
        padding: 16
        y: card.busy && !Motion.reduceMotion ? -4 : 0

        TapHandler {
            enabled: card.phase === "idle"
            onTapped: card.page.toggleCard(card.source)
        }
        Column {
            width: parent.width
            spacing: 10
            Row {
                spacing: 10
                IconTile { symbol: card.symbol; size: 28; anchors.verticalCenter: parent.verticalCenter }
                ThemedText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: "headline"
                    text: card.title
                }
            }
            BigNumber {
                readonly property var parts: ByteText.split(ByteText.format(card.total))
                value: parts.value
                unit: parts.unit
                size: BigNumber.Size.MD
            }
            Item {
                width: parent.width
                height: 28
                ThemedText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - actionsRow.width - 8
                    elide: Text.ElideRight
                    style: "subheadline"
                    color: Theme.textSecondary
                    text: card.phase === "failed" ? card.phaseMessage
                          : card.phase === "confirming" && card.reminder !== "" ? card.reminder
                          : card.phase === "cleaning" ? Texts.text("Working…")
                          : card.cleanable > 0 ? Texts.text("%@ can be cleaned", [ByteText.format(card.cleanable)]) : ""
                }
                Row {
                    id: actionsRow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    PressButton {
                        objectName: "trash"
                        small: true
                        visible: card.phase === "idle" && card.cleanable > 0
                        text: Texts.text("Clean")
                        onClicked: card.page.trashCard(card.source)
                    }
                    PressButton {
                        objectName: "cancel"
                        small: true
                        visible: card.phase === "confirming" || card.phase === "lifted"
                        text: Texts.text("Cancel")
                        onClicked: card.page.cancelCard(card.source)
                    }
                    PressButton {
                        objectName: "confirm"
                        small: true
                        kind: PressButton.Kind.Primary
                        visible: card.phase === "confirming"
                        text: Texts.text("Clean")
                        onClicked: card.page.confirmCard(card.source)
                    }
                    PressButton {
                        objectName: "undo"
                        small: true
                        visible: card.phase === "finished"
                        text: Texts.text("Undo")
                        onClicked: card.page.undoCard(card.source)
                    }
                    PressButton {
                        objectName: "done"
                        small: true
                        visible: card.phase === "finished" || card.phase === "failed"
                        text: Texts.text("Done")
                        onClicked: card.page.cancelCard(card.source)
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "outline"
        anchors.fill: body
        visible: card.expanded && !card.busy
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: Theme.borderStrong
    }
    ItemsDisclosure {
        id: disclosure
        objectName: "disclosure"
        y: body.height + 8
        count: card.itemCount
        title: card.title
        isExpanded: card.expanded
        enabled: card.phase === "idle"
        onClicked: card.page.toggleCard(card.source)
    }
}
