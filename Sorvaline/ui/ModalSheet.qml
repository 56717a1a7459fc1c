import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// The one modal layer every sheet and alert of the window stands on: shown while `shown` holds, over
// a dimmed window that takes no click and no key until it closes. Tab and Shift+Tab stay inside it,
// Escape closes it, and it opens with the keys on whatever its content gives focus (its cancel button),
// so that no key acts on anything unseen. Closing it any other way than through `shown` reports
// `dismissed`.
Controls.Popup {
    id: sheet

    property bool shown: false
    signal dismissed()
    // What the sheet shows: one item, whose implicit size the sheet takes.
    default property alias body: fence.data

    parent: Controls.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    padding: 0
    closePolicy: Controls.Popup.CloseOnEscape
    focus: true

    background: Rectangle {
        radius: 12
        color: Theme.sheet
        border.width: 1
        border.color: Theme.border
    }
    Controls.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }

    contentItem: FocusScope {
        id: fence
        // Tells the window's focus keeper whose keys these are.
        readonly property Controls.Popup modalSheet: sheet
        focus: true
        implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        // The window's menu commands wait too: their shortcuts pass a closed menu, which no modal
        // layer blocks, so the sheet claims every key as its own.
        Keys.onShortcutOverride: event => event.accepted = true
    }

    // It opens with the keys on its cancel button, and shows them there: Space then cancels.
    onOpened: InputWatch.showFocus()
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: {
        // Still wanted by the model: the sheet machinery closed it, which counts as dismissing it.
        if (shown)
            dismissed()
    }
}
