import QtQuick
import Sorvaline

// The overview's small card: what the quarantine holds, what emptying frees, and the way there.
// Properties: inQuarantine, freesIfEmptied (the view model's two lines), bytes. Signal: show().
ThemedCard {
    id: box
    property string inQuarantine
    property string freesIfEmptied
    property double bytes: 0
    signal show()

    readonly property var parts: ByteText.split(ByteText.format(bytes))

    hero: false
    padding: 16

    Column {
        id: stack
        width: parent.width
        spacing: 8
        Row {
            id: titleRow
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "clock.arrow.circlepath"
                tint: Theme.textSecondary
                size: 11
            }
            ThemedText {
                style: "subheadline"
                color: Theme.textSecondary
                text: Texts.text("Quarantine")
            }
        }
        BigNumber {
            id: number
            objectName: "summaryNumber"
            size: BigNumber.Size.MD
            value: box.parts.value
            unit: box.parts.unit
            Accessible.name: box.inQuarantine
        }
        ThemedText {
            id: freesLine
            objectName: "freesLine"
            style: "subheadline"
            color: Theme.textTertiary
            text: box.freesIfEmptied
        }
        // Pushes the button to the bottom of a card at least 132 points tall inside its padding.
        Item {
            width: 1
            height: Math.max(0, 132 - titleRow.height - number.height - freesLine.height - showButton.height
                                 - 4 * stack.spacing)
        }
        PressButton {
            id: showButton
            objectName: "showQuarantineButton"
            small: true
            text: Texts.text("Show Quarantine")
            onClicked: box.show()
        }
    }
}
