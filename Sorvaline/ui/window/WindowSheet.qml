import QtQuick
import Sorvaline

// A window-wide sheet: the modal layer with the view of `typeName` built over `properties`, loaded as
// it opens so that the view's own focus (its cancel button) takes the keys.
ModalSheet {
    id: sheet

    required property WindowState windowState
    required property string typeName
    property var properties: ({})
    readonly property url viewUrl: windowState.viewUrl(typeName)
    readonly property alias content: loader.item

    // The keys reach the content: Return presses its default button and Escape its cancel.
    FocusScope {
        anchors.fill: parent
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

    onAboutToShow: {
        if (viewUrl.toString() !== "")
            loader.setSource(viewUrl, properties)
    }
    onPropertiesChanged: {
        if (shown && loader.item) {
            for (const key in properties) {
                if (loader.item[key] !== undefined && loader.item[key] !== properties[key])
                    loader.item[key] = properties[key]
            }
        }
    }
    onClosed: loader.source = ""
}
