import QtQuick
import Sorvaline

// A read-only text the user can select and copy from. A click into it gives it the keys, but only its
// own (selection, copy, select all): the window's shortcuts work on, and Tab goes on to the control
// after it, as from a Tab stop where it stands. It is no Tab stop itself; its user draws a FocusRing
// for it where it fits.
TextEdit {
    id: text

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    selectionColor: Theme.accentTint
    selectedTextColor: Theme.text

    ReadOnlyTextKeys { text: text }
    Keys.onTabPressed: event => event.accepted = text.goOn(true)
    Keys.onBacktabPressed: event => event.accepted = text.goOn(false)
    function goOn(forward) {
        const next = nextItemInFocusChain(forward)
        if (!next || next === text)
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }
}
