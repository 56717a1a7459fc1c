import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// A menu entry that shows its action's shortcut at the right edge, in this desktop's key names. A
// disabled entry is drawn faded, as the window's disabled buttons are.
Controls.MenuItem {
    id: entry

    readonly property string shortcutText: entry.action ? Texts.shortcutText(entry.action.shortcut) : ""
    readonly property color textColor: entry.highlighted ? entry.palette.highlightedText : entry.palette.text

    // Up and Down go round at the ends, as desktop menus do; the menu itself would stop at the last
    // entry and close at the first.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
            event.accepted = MenuEntries.chooseNext(entry.menu, event.key === Qt.Key_Down ? 1 : -1)
    }

    // F10 closes the open menu, as on the desktops: the bar's own F10, outside the menu, waits while
    // a menu is open. One entry of the menu holds it, lest two claim the key.
    Shortcut {
        sequence: "F10"
        enabled: entry.menu !== null && entry.menu.visible && entry.menu.itemAt(0) === entry
        onActivated: entry.menu.close()
    }

    contentItem: Item {
        implicitWidth: label.implicitWidth + (keys.text !== "" ? 32 + keys.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
        opacity: entry.enabled ? 1 : 0.4
        Text {
            id: label
            objectName: "entryText"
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
