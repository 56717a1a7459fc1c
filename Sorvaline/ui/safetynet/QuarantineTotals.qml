import QtQuick
import Sorvaline

// How much the quarantine holds and frees, and "Empty Now…", which only asks the question.
Item {
    id: totals
    required property QuarantineViewModel model

    readonly property var parts: ByteText.split(ByteText.format(model.quarantinedBytes))

    implicitHeight: line.implicitHeight + 24
    implicitWidth: 480

    Row {
        id: line
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 32
        Column {
            id: held
            spacing: 4
            anchors.bottom: parent.bottom
            CapsLabel { text: Texts.text("In quarantine") }
            BigNumber {
                objectName: "inQuarantineNumber"
                size: BigNumber.Size.LG
                value: totals.parts.value
                unit: totals.parts.unit
            }
        }
        Column {
            id: frees
            spacing: 4
            anchors.bottom: parent.bottom
            CapsLabel { text: Texts.text("Frees if emptied now") }
            BigNumber {
                objectName: "freesNumber"
                size: BigNumber.Size.LG
                value: totals.parts.value
                unit: totals.parts.unit
            }
        }
        Item {
            width: Math.max(16, line.width - held.width - frees.width - emptyButton.width - line.spacing * 3)
            height: 1
        }
        PressButton {
            id: emptyButton
            objectName: "emptyNowButton"
            anchors.bottom: parent.bottom
            kind: PressButton.Kind.Secondary
            text: Texts.text("Empty Now…")
            enabled: !totals.model.isWorking
            onClicked: totals.model.requestEmpty()
        }
    }
}
