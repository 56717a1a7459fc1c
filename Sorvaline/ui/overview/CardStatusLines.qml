import QtQuick
import Sorvaline

// The lines under a card's size: its status and note; once it has run, what happened with Undo and
// Done; or why it failed, with Done.
Item {
    id: lines

    property var content: ({})
    property var phase: ({ kind: "idle" })
    signal undo()
    signal done()

    readonly property string phaseKind: phase.kind ?? "idle"

    implicitWidth: width
    implicitHeight: phaseKind === "failed" ? failed.implicitHeight
                  : phaseKind === "finished" ? finished.implicitHeight : status.implicitHeight

    Column {
        id: status
        visible: lines.phaseKind !== "failed" && lines.phaseKind !== "finished"
        width: lines.width
        spacing: 4
        ThemedText {
            width: parent.width
            style: "subheadline"
            text: lines.content.status ?? ""
            wrapMode: Text.Wrap
        }
        ThemedText {
            objectName: "note"
            visible: text !== ""
            width: parent.width
            style: "subheadline"
            color: Theme.textTertiary
            text: lines.content.note ?? ""
            wrapMode: Text.Wrap
        }
    }
    Column {
        id: finished
        visible: lines.phaseKind === "finished"
        width: lines.width
        spacing: 4
        Row {
            spacing: 4
            width: parent.width
            Symbol {
                symbol: "checkmark.circle"
                tint: Theme.green
                size: 12
                bounceOnAppear: true
                Accessible.ignored: true
            }
            Column {
                spacing: 2
                width: parent.width - 16
                Repeater {
                    model: lines.phase.lines ?? []
                    delegate: ThemedText {
                        required property string modelData
                        width: parent.width
                        style: "subheadline"
                        text: modelData
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        Row {
            spacing: 12
            LinkButton {
                objectName: "undoButton"
                visible: lines.phase.undoable === true
                text: Texts.text("Undo")
                onClicked: lines.undo()
            }
            LinkButton {
                objectName: "finishedDoneButton"
                text: Texts.text("Done")
                onClicked: lines.done()
            }
        }
    }
    Column {
        id: failed
        visible: lines.phaseKind === "failed"
        width: lines.width
        spacing: 4
        Row {
            spacing: 4
            width: parent.width
            Symbol {
                symbol: "info.circle"
                tint: Theme.text
                size: 12
            }
            ThemedText {
                width: parent.width - 16
                style: "subheadline"
                text: lines.phase.message ?? ""
                wrapMode: Text.Wrap
            }
        }
        LinkButton {
            objectName: "failedDoneButton"
            text: Texts.text("Done")
            onClicked: lines.done()
        }
    }
}
