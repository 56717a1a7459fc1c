import QtQuick
import Sorvaline

// Keeps the control that takes the keys in view, in every page and sheet of its window: when the
// focus moves by the keys or by the program, each list around the new focus item scrolls just enough
// to show it whole with its ring, the innermost list first. One of these serves a whole window.
//
// A click that gives focus scrolls nothing: the list would move under the pointer, and a control
// whose press moved it would lose its click. Nor do the keys a click gave when they come back to it (the
// window active again, a menu or sheet closed): the user may have scrolled away since. Nor does focus
// that falls back to an enclosing scope, because the control inside it was disabled, hidden or
// removed: nobody chose that scope. It scrolls where the focus ring shows.
Item {
    id: scroller

    // Room kept around the control, for its focus ring.
    property real margin: 8
    readonly property Item focusItem: Window.activeFocusItem
    property Item previous: null
    // The control a click last gave the keys, until it takes them some other way.
    property Item clicked: null

    onFocusItemChanged: {
        const item = focusItem
        const fellBack = item && !item.activeFocusOnTab && (previous === null || encloses(item, previous))
        previous = item
        if (!item || fellBack)
            return
        const reason = item.focusReason
        const returned = reason === Qt.ActiveWindowFocusReason || reason === Qt.PopupFocusReason
        if (reason === Qt.MouseFocusReason)
            clicked = item
        else if (item === clicked && !returned)
            clicked = null
        if (reason !== Qt.MouseFocusReason && !(returned && item === clicked))
            ScrollReveal.show(item, margin)
    }
    function encloses(outer, inner) {
        for (let at = inner.parent; at; at = at.parent) {
            if (at === outer)
                return true
        }
        return false
    }
}
