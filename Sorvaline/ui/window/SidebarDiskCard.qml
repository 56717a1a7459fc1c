import QtQuick
import QtQuick.Layouts
import Sorvaline

// The free-space card above the sidebar's list: the caption, the free figure and the disk's bar (a
// plain track until a split with bytes exists).
Rectangle {
    id: card

    required property string freeValue
    required property string freeUnit
    required property bool hasBar
    required property var bar

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 4

        ThemedText {
            style: "caps"
            color: Theme.textSecondary
            text: Texts.text("FREE ON THIS MAC")
        }
        BigNumber {
            objectName: "free"
            Layout.fillWidth: true
            value: card.freeValue
            unit: card.freeUnit
            size: BigNumber.Size.MD
        }
        Item {
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 5
            BucketBar {
                anchors.fill: parent
                visible: card.hasBar
                result: card.bar
                barHeight: 5
            }
            Rectangle {
                objectName: "placeholderBar"
                anchors.fill: parent
                visible: !card.hasBar
                radius: 4
                color: Theme.fill
                Accessible.ignored: true
            }
        }
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.text("FREE ON THIS MAC") + " " + freeValue + " " + freeUnit
}
