import QtQuick
import Sorvaline

// Keeps the control that takes the keys in view, in every page and sheet of its window: when the
// focus moves by the keys or by the program, each list around the new focus item scrolls just enough
// to show it whole with its ring, the innermost list first. One of these serves a whole window.
//
// It scrolls where the focus ring shows. A click that gives focus scrolls nothing: the list would
// move under the pointer, and a control whose press moved it would lose its click. Nor do the keys a
// click gave when they come back to it (the window active again, a menu or sheet closed): the user
// may have scrolled away since. Nor does focus that falls back to an enclosing scope, because the
// control inside it was disabled, hidden or removed: nobody chose that scope.
Item {
    id: scroller

    // Room kept around the control, for its focus ring.
    property real margin: 8
    readonly property Item focusItem: Window.activeFocusItem
    property Item previous: null

    onFocusItemChanged: {
        const item = focusItem
        const fellBack = item && !item.activeFocusOnTab && (previous === null || encloses(item, previous))
        previous = item
        if (!item || fellBack || item.focusReason === Qt.MouseFocusReason)
            return
        // Keys coming back keep the ring they had, and so whether they were a click's.
        const returned = item.focusReason === Qt.ActiveWindowFocusReason || item.focusReason === Qt.PopupFocusReason
        const ring = returned ? ringOf(item, item) : null
        if (!ring || !ring.pointerFocused)
            ScrollReveal.show(item, margin)
    }
    // The control's own focus ring, somewhere inside it.
    function ringOf(control, within) {
        for (let i = 0; i < within.children.length; ++i) {
            const child = within.children[i]
            if (child.objectName === "focusRing" && child.control === control)
                return child
            const inner = ringOf(control, child)
            if (inner)
                return inner
        }
        return null
    }
    function encloses(outer, inner) {
        for (let at = inner.parent; at; at = at.parent) {
            if (at === outer)
                return true
        }
        return false
    }
}
