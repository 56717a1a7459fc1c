import QtQuick
import Sorvaline

// The note pinned under the quarantine tab: when old entries go away.
Rectangle {
    id: footer
    required property QuarantineViewModel model

    implicitHeight: label.implicitHeight + 24
    color: Theme.sheet
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.divider
    }
    Symbol {
        id: icon
        x: 20
        y: 12 + (label.lineHeightFirst - height) / 2
        symbol: "info.circle"
        tint: Theme.textTertiary
        size: 11
    }
    ThemedText {
        id: label
        objectName: "footerNote"
        readonly property real lineHeightFirst: font.pixelSize * 1.3
        anchors.left: icon.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 12
        style: "subheadline"
        color: Theme.textTertiary
        wrapMode: Text.Wrap
        text: footer.model.footer
    }
}
