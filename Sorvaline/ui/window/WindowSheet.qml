import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// A window-wide sheet: shown while `shown` holds, with the view of `typeName` built over `properties`.
// Closing it any other way than through its content (the escape key) reports `dismissed`.
Controls.Popup {
    id: sheet

    required property WindowState windowState
    required property string typeName
    property var properties: ({})
    property bool shown: false
    readonly property url viewUrl: windowState.viewUrl(typeName)
    readonly property alias content: loader.item
    signal dismissed()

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

    // The keys reach the content: Return presses its default button and Escape its cancel.
    contentItem: FocusScope {
        focus: true
        implicitWidth: loader.item ? loader.item.implicitWidth : missing.implicitWidth + 48
        implicitHeight: loader.item ? loader.item.implicitHeight : missing.implicitHeight + 48
        Loader { id: loader; anchors.fill: parent; focus: true }
        ThemedText {
            id: missing
            anchors.centerIn: parent
            visible: !loader.item
            style: "callout"
            color: Theme.textSecondary
            text: Texts.text("This sheet is not part of this build.")
        }
    }

    function present() {
        if (viewUrl.toString() !== "")
            loader.setSource(viewUrl, properties)
        open()
    }
    onShownChanged: shown ? present() : close()
    Component.onCompleted: if (shown) present()
    onPropertiesChanged: {
        if (shown && loader.item) {
            for (const key in properties) {
                if (loader.item[key] !== undefined && loader.item[key] !== properties[key])
                    loader.item[key] = properties[key]
            }
        }
    }
    onClosed: {
        loader.source = ""
        // Still wanted by the model: the sheet machinery closed it, which counts as dismissing it.
        if (shown)
            dismissed()
    }
}
