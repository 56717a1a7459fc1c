import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// A menu entry that shows its action's shortcut at the right edge, in this desktop's key names.
Controls.MenuItem {
    id: entry

    readonly property string shortcutText: entry.action ? Texts.shortcutText(entry.action.shortcut) : ""
    readonly property color textColor: entry.highlighted ? entry.palette.highlightedText : entry.palette.text

    contentItem: Item {
        implicitWidth: label.implicitWidth + (keys.text !== "" ? 32 + keys.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (keys.text !== "" ? keys.implicitWidth + 32 : 0)
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: entry.font
            color: entry.textColor
        }
        Text {
            id: keys
            objectName: "shortcutText"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: entry.shortcutText
            textFormat: Text.PlainText
            font: entry.font
            color: entry.textColor
            opacity: 0.7
        }
    }
}
