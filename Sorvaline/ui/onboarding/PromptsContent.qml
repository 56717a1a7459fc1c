import QtQuick
import QtQuick.Layouts
import Sorvaline

// The folder-prompts page's column: macOS will ask before each protected place is read, and the
// places it will ask about.
ColumnLayout {
    id: content

    // [{id, title, detail, symbol}] as OnboardingTexts.promptRows gives them.
    property var rows: []

    spacing: 16

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    OnboardingTitle {
        text: Texts.text("macOS will ask a few times")
        Layout.fillWidth: true
    }
    OnboardingBody {
        text: Texts.text("Without Full Disk Access, macOS asks before %@ reads each place below. Each one is only to measure its size. Anything you deny is left out of the total.", [OnboardingTexts.appDisplayName])
        Layout.fillWidth: true
    }
    // The places, in a card.
    Rectangle {
        objectName: "placesList"
        radius: 10
        color: Theme.surface
        Layout.topMargin: 4
        Layout.fillWidth: true
        implicitHeight: places.implicitHeight

        ColumnLayout {
            id: places
            width: parent.width
            spacing: 0
            Repeater {
                model: content.rows
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Rectangle {
                        objectName: "divider" + index
                        visible: index > 0
                        height: 1
                        color: Theme.divider
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        Item {
                            implicitWidth: 16
                            implicitHeight: 14
                            Layout.alignment: Qt.AlignTop
                            Symbol {
                                anchors.centerIn: parent
                                symbol: modelData.symbol
                                tint: Theme.textSecondary
                                size: 14
                            }
                        }
                        // Our own catalogue texts, escaped, so the gloss can take its own colour.
                        OnboardingText {
                            objectName: "place_" + modelData.id
                            readonly property string plainText: modelData.detail === ""
                                ? modelData.title : modelData.title + " \u00B7 " + modelData.detail
                            textFormat: Text.StyledText
                            text: content.escaped(modelData.title) + (modelData.detail === "" ? ""
                                : "<font color=\"" + Theme.textTertiary + "\"> \u00B7 " + content.escaped(modelData.detail) + "</font>")
                            Accessible.name: plainText
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: Theme.border
        }
    }
}
