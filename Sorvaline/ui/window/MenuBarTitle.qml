import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// A title of the window's menu bar, with its letter for Alt underlined while Alt is held.
//
// Works around a Qt 6.4 menu bar fault: before dropping `hoverEnabled: false` and the HoverHandler,
// check on the Qt in use that a menu left with Escape, the pointer on its title, leaves no title lit and
// no menu opening on hover (escapeFromAMenuLeavesNoTitleLit in the end-to-end suite).
// The fault: the bar keeps such a title lit, and its menus opening on hover, until the next click, as
// long as the title reports hovering; so it does not, and its own hover handler does what the bar's
// would: it lights the title while no other is lit or open, and moves an open menu to this title.
Controls.MenuBarItem {
    id: title

    hoverEnabled: false

    readonly property var keys: title.menuBar && title.menuBar.openByKeys ? title.menuBar : null
    // Where the letter for Alt stands in the title; -1 for none.
    readonly property int letterAt: title.keys ? title.keys.letterPositions[title.keys.titleIndex(title)] ?? -1 : -1
    // The open menu came here under the pointer from another title, unasked for by a click.
    property bool followedPointer: false

    // Whether another title of the bar passes `test`.
    function anotherTitle(test) {
        const bar = title.menuBar
        for (let index = 0; bar && index < bar.count; ++index) {
            const other = bar.itemAt(index)
            if (other && other !== title && test(other))
                return true
        }
        return false
    }

    contentItem: Text {
        id: label
        text: title.text
        textFormat: Text.PlainText
        font: title.font
        color: title.down || title.highlighted ? title.palette.highlightedText : title.palette.text
        verticalAlignment: Text.AlignVCenter

        TextMetrics {
            id: before
            font: label.font
            text: title.letterAt > 0 ? title.text.substring(0, title.letterAt) : ""
        }
        TextMetrics {
            id: letter
            font: label.font
            text: title.letterAt >= 0 ? title.text.charAt(title.letterAt) : ""
        }
        Rectangle {
            objectName: "letterMark"
            visible: title.letterAt >= 0 && title.keys !== null && title.keys.showsLetters
            x: title.letterAt > 0 ? before.advanceWidth : 0
            y: label.baselineOffset + 2
            width: letter.advanceWidth
            height: 1
            color: label.color
        }
    }

    Shortcut {
        sequence: title.letterAt >= 0 ? "Alt+" + title.text.charAt(title.letterAt) : ""
        enabled: title.letterAt >= 0 && title.enabled
        onActivated: title.keys.openByKeys(title)
    }

    onPressedChanged: if (pressed && title.keys) title.keys.byKeys = false
    Connections {
        target: title.menu
        function onOpened() {
            if (title.keys && title.keys.byKeys)
                MenuEntries.chooseFirst(title.menu)
        }
        function onClosed() { title.followedPointer = false }
    }

    HoverHandler {
        onHoveredChanged: {
            if (title.anotherTitle(other => other.menu && other.menu.visible)) {
                if (hovered) {
                    if (title.keys)
                        title.keys.byKeys = false
                    title.followedPointer = true
                    title.triggered()
                }
            } else if (!(title.menu && title.menu.visible)) {
                title.highlighted = hovered && !title.anotherTitle(other => other.highlighted)
            }
        }
    }
    // Desktop bars open a menu with one click on its title; the menu being there already because the
    // pointer passed over the title on its way must not make that click close it.
    MouseArea {
        anchors.fill: parent
        enabled: title.followedPointer && title.menu !== null && title.menu.visible
        onPressed: title.followedPointer = false
    }
}
