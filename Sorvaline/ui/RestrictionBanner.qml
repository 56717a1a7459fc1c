import QtQuick
import Sorvaline

// A short notice: a symbol, a sentence and at most one small button, on an inset rounded box.
// The button exists only when both a title and an action are given.
Item {
    id: banner

    property string text
    property string symbol: "info.circle"
    property string actionTitle
    property var action: null

    readonly property bool hasButton: actionTitle !== "" && typeof action === "function"

    implicitHeight: Math.max(message.implicitHeight, hasButton ? button.implicitHeight : 0, icon.height) + 20
    implicitWidth: 320

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.inset
    }
    Symbol {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        symbol: banner.symbol
        tint: Theme.textSecondary
        size: 13
    }
    Text {
        id: message
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: banner.hasButton ? button.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: banner.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.systemFont(13, Font.Normal)
    }
    PressButton {
        id: button
        objectName: "bannerButton"
        visible: banner.hasButton
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        kind: PressButton.Kind.Secondary
        small: true
        text: Texts.text(banner.actionTitle)
        onClicked: banner.action()
    }
}
