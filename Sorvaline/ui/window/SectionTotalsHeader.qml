import QtQuick
import QtQuick.Layouts
import Sorvaline

// The two figures that open an item section: what can be freed and what is locked.
// `totals` is {reclaimable, locked}.
Item {
    id: header

    required property var totals

    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 40

    RowLayout {
        id: row
        x: 20
        y: 16
        width: header.width - 40
        spacing: 32

        ColumnLayout {
            Layout.alignment: Qt.AlignBottom
            spacing: 4
            readonly property var figure: ByteText.split(ByteText.format(header.totals.reclaimable))
            ThemedText { style: "caps"; color: Theme.textSecondary; text: Texts.text("Can be freed") }
            BigNumber { objectName: "reclaimable"; value: parent.figure.value; unit: parent.figure.unit; size: BigNumber.Size.LG }
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.text("Can be freed") + " " + figure.value + " " + figure.unit
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignBottom
            spacing: 4
            readonly property var figure: ByteText.split(ByteText.format(header.totals.locked))
            ThemedText { style: "caps"; color: Theme.textSecondary; text: Texts.text("Locked") }
            BigNumber { objectName: "locked"; value: parent.figure.value; unit: parent.figure.unit; size: BigNumber.Size.MD }
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.text("Locked") + " " + figure.value + " " + figure.unit
        }
        Item { Layout.fillWidth: true }
    }
}
