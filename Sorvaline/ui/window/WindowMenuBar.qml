import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// The window's menu bar, reached by the keys as on the desktops (Qt 6.4's Quick bar has no such keys):
// F10, or the Menu key, opens the first menu and Alt with a title's underlined letter opens that one,
// each with its first entry chosen; the letters show while Alt is held. In an open menu Left and Right
// move along the bar, Up and Down along the entries, round at the ends; Return or Space runs an entry
// and Escape or F10 closes the menu, handing the keys back to where they were. Its keys are shortcuts,
// which an open sheet's modal layer blocks like every other.
Controls.MenuBar {
    id: bar

    delegate: MenuBarTitle {}

    // Alt held down over the window; the window reports it.
    property bool altHeld: false
    // The open menu came from the keys, so each menu the arrows open next shows a chosen entry too.
    property bool byKeys: false
    readonly property bool menuOpen: {
        for (let index = 0; index < bar.menus.length; ++index) {
            if (bar.menus[index].visible)
                return true
        }
        return false
    }
    // An open sheet or alert has the keys, and none of the bar's letters works over it; the window's
    // focus keeper tells.
    property bool keysInSheet: false
    readonly property bool showsLetters: altHeld && !menuOpen && !keysInSheet
    // For each title, where its letter for Alt stands in it: the first letter no title before it took.
    readonly property var letterPositions: {
        const taken = []
        const positions = []
        for (let index = 0; index < bar.menus.length; ++index) {
            const text = bar.menus[index].title
            let position = -1
            for (let at = 0; at < text.length && position < 0; ++at) {
                const letter = text.charAt(at).toLowerCase()
                if (letter.toUpperCase() !== letter && !taken.includes(letter)) {
                    position = at
                    taken.push(letter)
                }
            }
            positions.push(position)
        }
        return positions
    }

    function titleIndex(title) {
        for (let index = 0; index < bar.count; ++index) {
            if (bar.itemAt(index) === title)
                return index
        }
        return -1
    }
    // Opens a title's menu as a click would, remembering that the keys asked for it.
    function openByKeys(title) {
        if (!title || !title.menu || !title.enabled)
            return
        bar.byKeys = true
        if (!title.menu.visible)
            title.triggered()
    }
    function openMenu() {
        for (let index = 0; index < bar.menus.length; ++index) {
            if (bar.menus[index].visible)
                return bar.menus[index]
        }
        return null
    }

    Shortcut {
        sequences: ["F10", "Menu"]
        onActivated: bar.openByKeys(bar.itemAt(0))
    }

    // An open menu hands the keys it does not use to the bar: the arrows along the bar, and Up
    // above its first entry, which would otherwise close it and leave the keys on the title.
    Keys.onPressed: event => {
        const menu = bar.openMenu()
        if (!menu)
            return
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            bar.byKeys = true
        } else if (event.key === Qt.Key_Up) {
            MenuEntries.chooseNext(menu, -1)
            event.accepted = true
        }
    }
}
