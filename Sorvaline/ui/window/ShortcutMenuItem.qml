import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// A menu entry that shows its action's shortcut at the right edge, in this desktop's key names. A
// disabled entry is drawn faded, as the window's disabled buttons are.
Controls.MenuItem {
    id: entry

    readonly property string shortcutText: entry.action ? Texts.shortcutText(entry.action.shortcut) : ""
    readonly property color textColor: entry.highlighted ? entry.palette.highlightedText : entry.palette.text

    // Up above the first entry and Down below the last go round, as desktop menus do; the menu itself
    // would stop at the last entry and close at the first.
    Keys.onPressed: event => {
        const menu = entry.menu
        if (!menu || (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down))
            return
        const entries = []
        for (let index = 0; index < menu.count; ++index) {
            const other = menu.itemAt(index)
            if (other && other.enabled && other.action !== undefined)
                entries.push(index)
        }
        const down = event.key === Qt.Key_Down
        if (entries.length > 0 && menu.currentIndex === (down ? entries[entries.length - 1] : entries[0])) {
            menu.currentIndex = down ? entries[0] : entries[entries.length - 1]
            event.accepted = true
        }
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
