import QtQuick
import QtQuick.Layouts
import Sorvaline

// How a requested update check ended: up to date, downloaded (and where), or failed (and why), with OK.
//   required property string message   the outcome in one sentence
//   required property string detail    where the download is or why the check failed; may be empty
//   signal done()                      OK, Return or Escape
Rectangle {
    id: sheet

    required property string message
    required property string detail

    signal done()

    width: 400
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight
    radius: 12
    color: Theme.sheet

    Keys.onReturnPressed: sheet.done()
    Keys.onEnterPressed: sheet.done()
    Keys.onEscapePressed: sheet.done()

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 16

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            AppIconTile { size: 40; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                ThemedText {
                    objectName: "message"
                    text: sheet.message
                    style: "headline"
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Layout.fillWidth: true
                }
                SelectableText {
                    objectName: "detail"
                    visible: sheet.detail !== ""
                    text: sheet.detail
                    wrapMode: TextEdit.Wrap
                    font: Theme.font("callout")
                    color: Theme.textSecondary
                    Layout.fillWidth: true
                    FocusRing { control: parent; controlRadius: 2 }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PressButton {
                objectName: "ok"
                // The keys start on the button that closes the sheet and changes nothing.
                focus: true
                kind: PressButton.Kind.Primary
                text: Texts.text("OK")
                onClicked: sheet.done()
            }
        }
    }
}
