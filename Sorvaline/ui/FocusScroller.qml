import QtQuick
import Sorvaline

// Keeps the control that takes the keys in view, in every page and sheet of its window: when the
// focus moves while the window shows where the keys are, each list around the new focus item scrolls
// just enough to show it whole with its ring, the innermost list first. One of these serves a whole
// window.
//
// It scrolls only where the focus ring shows. A click that gives focus scrolls nothing: the list would
// move under the pointer, and a control (or a text being selected) whose press moved it would lose its
// click. Nor do the keys a click gave when they come back to it (the window active again, a menu or
// sheet closed): the user may have scrolled away since. Nor does focus that falls back to an enclosing
// scope, because the control inside it was disabled, hidden or removed: nobody chose that scope.
Item {
    id: scroller

    // Room kept around the control, for its focus ring.
    property real margin: 8
    readonly property Item focusItem: Window.activeFocusItem
    property Item previous: null

    onFocusItemChanged: {
        const item = focusItem
        const fellBack = item && !item.activeFocusOnTab && (previous === null || ItemTree.encloses(item, previous))
        previous = item
        if (item && !fellBack && InputWatch.byKeys)
            ScrollReveal.show(item, margin)
    }
}
