import QtQuick
import QtQuick.Templates as T
import Sorvaline

// A source's checkbox in the rule editor, tinted with the accent while on.
T.CheckBox {
    id: box

    implicitWidth: indicator.width + 6 + caption.implicitWidth
    implicitHeight: Math.max(16, caption.implicitHeight)
    focusPolicy: Qt.StrongFocus

    indicator: Rectangle {
        y: (box.height - height) / 2
        width: 14
        height: 14
        radius: 3
        color: box.checked ? Theme.accent : Theme.control
        border.width: box.checked ? 0 : 1
        border.color: Theme.controlOutline
        FocusRing { control: box; controlRadius: 3 }
        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            font.family: "DejaVu Sans"
            font.pixelSize: 11
            color: "#FFFFFF"
        }
    }
    contentItem: ThemedText {
        id: caption
        leftPadding: 20
        text: box.text
        verticalAlignment: Text.AlignVCenter
    }
}
