import QtQuick
import Sorvaline

// Beside the overview's cards: what the quarantine holds, what emptying it would free, and a way there.
ThemedCard {
    id: box

    property string inQuarantine
    property string freesIfEmptied
    signal show()

    padding: 16
    implicitHeight: Math.max(132, column.implicitHeight) + 2 * padding

    Item {
    id: inner
    width: box.width - 2 * box.padding
    height: box.height - 2 * box.padding
    Column {
        id: column
        width: inner.width
        spacing: 8
        ThemedText {
            style: "subheadline"
            color: Theme.textSecondary
            text: Texts.text("Quarantine")
        }
        ThemedText {
            width: parent.width
            style: "subheadline"
            text: box.inQuarantine
            wrapMode: Text.Wrap
        }
        ThemedText {
            width: parent.width
            style: "subheadline"
            color: Theme.textSecondary
            text: box.freesIfEmptied
            wrapMode: Text.Wrap
        }
    }
    PressButton {
        objectName: "showQuarantineButton"
        anchors.left: inner.left
        anchors.bottom: inner.bottom
        kind: PressButton.Kind.Secondary
        text: Texts.text("Show Quarantine")
        onClicked: box.show()
    }
    }
}
