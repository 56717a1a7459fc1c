import QtQuick
import Sorvaline

// One row of the safety net: a quarantine entry (with days left) or an archive (without), its date,
// an optional note, its size in a right-aligned column and the buttons the caller puts in.
Item {
    id: row

    property string title
    property string dateText
    property string sizeText
    property string note
    // Below 0: no chip, and the archive symbol instead of the quarantine one.
    property int daysLeft: -1
    default property alias actions: buttons.data

    readonly property bool hasDaysLeft: daysLeft >= 0

    implicitHeight: Math.max(52, content.implicitHeight + 16)
    implicitWidth: 480

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        SafetyNetIconTile {
            objectName: "rowIcon"
            anchors.verticalCenter: parent.verticalCenter
            symbol: row.hasDaysLeft ? "clock.arrow.circlepath" : "archivebox"
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            width: Math.max(0, content.width - 28 - trailing.width - content.spacing * 2)
            ThemedText {
                objectName: "rowTitle"
                width: parent.width
                style: "body"
                font.weight: Font.Medium
                text: row.title
                elide: Text.ElideMiddle
            }
            ThemedText {
                objectName: "rowDate"
                style: "monoSm"
                color: Theme.textTertiary
                text: row.dateText
            }
            NoteLabel {
                objectName: "rowNote"
                visible: row.note !== ""
                width: parent.width
                text: row.note
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            NeutralChip {
                objectName: "daysLeftChip"
                visible: row.hasDaysLeft
                anchors.verticalCenter: parent.verticalCenter
                symbol: "clock"
                text: Texts.text("%lld days left", [row.daysLeft])
            }
            ThemedText {
                objectName: "rowSize"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(64, implicitWidth)
                horizontalAlignment: Text.AlignRight
                style: "mono"
                text: row.sizeText
            }
            Row {
                id: buttons
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
            }
        }
    }
}
