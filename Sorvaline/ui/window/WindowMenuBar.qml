import QtQuick
import QtQuick.Controls as Controls

// The window's menu bar, reached by the keys as on the desktops (Qt 6.4's Quick bar has no such keys):
// F10, or the Menu key, opens the first menu and Alt with a title's underlined letter opens that one,
// each with its first entry chosen; the letters show while Alt is held. In an open menu Left and Right
// move along the bar, Up and Down along the entries, round at the ends; Return or Space runs an entry
// and Escape closes the menu, handing the keys back to where they were. Its keys are shortcuts, which
// an open sheet's modal layer blocks like every other.
Controls.MenuBar {
    id: bar

    delegate: MenuBarTitle {}

    // Alt held down on the page; the window reports it.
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
    readonly property bool showsLetters: altHeld && !menuOpen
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
    function enabledEntries(menu) {
        const entries = []
        for (let index = 0; index < menu.count; ++index) {
            const entry = menu.itemAt(index)
            if (entry && entry.enabled && entry.action !== undefined)
                entries.push(index)
        }
        return entries
    }
    function chooseFirstEntry(menu) {
        const entries = bar.enabledEntries(menu)
        if (entries.length > 0)
            menu.currentIndex = entries[0]
    }
    // The entry after (or before) the chosen one, round at the ends.
    function chooseNextEntry(menu, step) {
        const entries = bar.enabledEntries(menu)
        if (entries.length === 0)
            return
        const at = entries.indexOf(menu.currentIndex)
        if (at < 0)
            menu.currentIndex = step > 0 ? entries[0] : entries[entries.length - 1]
        else
            menu.currentIndex = entries[(at + step + entries.length) % entries.length]
    }
    function openMenu() {
        for (let index = 0; index < bar.menus.length; ++index) {
            if (bar.menus[index].visible)
                return bar.menus[index]
        }
        return null
    }

    onMenuOpenChanged: if (menuOpen) altHeld = false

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
            bar.chooseNextEntry(menu, -1)
            event.accepted = true
        }
    }
}
