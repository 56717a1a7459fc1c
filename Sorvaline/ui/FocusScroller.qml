import QtQuick
import Sorvaline

// Keeps the control that takes the keys in view, in every page and sheet of its window: when the
// focus moves while the window shows where the keys are, each list around the new focus item scrolls
// just enough to show it whole with its ring, the innermost list first. One of these serves a whole
// window.
//
// It scrolls only where the focus ring shows: to a Tab stop the keys moved to. A click that gives focus
// scrolls nothing: the list would move under the pointer, and a control (or a text being selected)
// whose press moved it would lose its click. Nor do the keys a click gave when they come back to it
// (the window active again, a menu or sheet closed): the user may have scrolled away since. Nor does
// focus that falls to something no Tab reaches (a list or scope around a control that was disabled,
// hidden or removed, a text clicked into): no ring shows there.
Item {
    id: scroller

    // Room kept around the control, for its focus ring.
    property real margin: 8
    readonly property Item focusItem: Window.activeFocusItem

    onFocusItemChanged: {
        const item = focusItem
        if (item && item.activeFocusOnTab && InputWatch.byKeys)
            ScrollReveal.show(item, margin)
    }
}
