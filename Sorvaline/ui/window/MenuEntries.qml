pragma Singleton
import QtQuick

// The walk the keys take through a menu's entries, for the bar and the entries alike: only enabled
// entries with an action are chosen, separators and disabled ones passed over, round at the ends.
QtObject {
    function chosenOnes(menu) {
        const entries = []
        for (let index = 0; menu && index < menu.count; ++index) {
            const entry = menu.itemAt(index)
            if (entry && entry.enabled && entry.action !== undefined)
                entries.push(index)
        }
        return entries
    }
    function chooseFirst(menu) {
        const entries = chosenOnes(menu)
        if (entries.length > 0)
            menu.currentIndex = entries[0]
    }
    // Chooses the entry after (`step` 1) or before (-1) the chosen one; whether there was one to choose.
    function chooseNext(menu, step) {
        const entries = chosenOnes(menu)
        if (entries.length === 0)
            return false
        const at = entries.indexOf(menu.currentIndex)
        if (at < 0)
            menu.currentIndex = step > 0 ? entries[0] : entries[entries.length - 1]
        else
            menu.currentIndex = entries[(at + step + entries.length) % entries.length]
        return true
    }
}
