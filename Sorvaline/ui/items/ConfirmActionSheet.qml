import QtQuick
import QtQuick.Controls
import Sorvaline

// The content of the modal sheet in which the user confirms an apply that holds items which skip
// Quarantine; the window's sheet shows it. It has no default button: Return never confirms; Escape
// cancels. It opens with the keys on "Cancel", so a key pressed at once cancels rather than deletes.
//
// Required: request (ItemTexts.confirmRequest of the action view model: title, irreversible,
// backupReminder, simulatorNote). Signals: confirmed(), cancelled().
FocusScope {
    id: sheet
    objectName: "confirmActionSheet"
    required property var request
    signal confirmed()
    signal cancelled()

    width: 520
    implicitWidth: 520
    implicitHeight: column.implicitHeight + 40
    height: implicitHeight
    focus: true

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.sheet
    }

    Keys.onEscapePressed: sheet.cancelled()
    // Return and Enter are taken here so that nothing confirms by default.
    Keys.onReturnPressed: {}
    Keys.onEnterPressed: {}

    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16

        SheetHeader {
            width: parent.width
            symbol: "nosign"
            title: sheet.request.title ?? ""
            message: Texts.text("These items are removed directly. They do not go through Quarantine.")
        }

        Rectangle {
            objectName: "irreversibleList"
            width: parent.width
            radius: 8
            color: Theme.inset
            readonly property bool scrolls: (sheet.request.irreversible ?? []).length >= 4
            height: scrolls ? Math.min(280, rows.implicitHeight) : rows.implicitHeight
            Flickable {
                objectName: "listScroller"
                anchors.fill: parent
                interactive: parent.scrolls
                clip: true
                contentHeight: rows.implicitHeight
                ScrollBar.vertical: ScrollBar { policy: parent.parent.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        model: sheet.request.irreversible ?? []
                        Column {
                            objectName: "irreversibleRow"
                            width: rows.width
                            Rectangle {
                                objectName: "divider"
                                visible: index > 0
                                width: parent.width
                                height: 1
                                color: Theme.divider
                            }
                            Column {
                                x: 12
                                width: parent.width - 24
                                topPadding: 12
                                bottomPadding: 12
                                spacing: 4
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData.title
                                // The title takes what the badge and the size leave, cut with an ellipsis;
                                // both stay whole however long the title (many tags, a long registry).
                                Item {
                                    objectName: "titleLine"
                                    width: parent.width
                                    height: Math.max(itemTitle.implicitHeight, badge.implicitHeight, itemSize.implicitHeight)
                                    ThemedText {
                                        id: itemTitle
                                        objectName: "itemTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.max(0, Math.min(implicitWidth,
                                                                    parent.width - badge.width - itemSize.width - 8 - 12))
                                        font.weight: Font.Medium
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        text: modelData.title
                                    }
                                    IrreversibleBadge {
                                        id: badge
                                        objectName: "badge"
                                        x: itemTitle.width + 8
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    ThemedText {
                                        id: itemSize
                                        objectName: "size"
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        style: "mono"
                                        text: modelData.sizeText
                                    }
                                }
                                ThemedText {
                                    width: parent.width
                                    style: "callout"
                                    wrapMode: Text.Wrap
                                    text: modelData.ifRemoved
                                }
                                ThemedText {
                                    objectName: "howToRegain"
                                    visible: modelData.hasHowToRegain
                                    width: parent.width
                                    style: "callout"
                                    color: Theme.textSecondary
                                    wrapMode: Text.Wrap
                                    text: modelData.howToRegain
                                }
                            }
                        }
                    }
                }
            }
        }

        NoteLabel {
            objectName: "reminder"
            visible: (sheet.request.backupReminder ?? "") !== ""
            width: parent.width
            symbol: "clock.arrow.circlepath"
            text: sheet.request.backupReminder ?? ""
        }
        SimulatorNoteLabel {
            objectName: "simulatorNote"
            visible: (sheet.request.simulatorNote ?? "") !== ""
            width: parent.width
            text: sheet.request.simulatorNote ?? ""
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            PressButton {
                objectName: "cancel"
                focus: true
                text: Texts.text("Cancel")
                onClicked: sheet.cancelled()
            }
            PressButton {
                objectName: "confirm"
                kind: PressButton.Kind.Primary
                text: Texts.text("I understand, delete")
                onClicked: sheet.confirmed()
            }
        }
    }
}
