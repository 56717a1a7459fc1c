import QtQuick
import QtQuick.Layouts
import Sorvaline

// Shown when a support mail found no mail application: the address and the diagnostics, each with a
// copy button that says "Copied" for 2 seconds, and Done.
//   required property var message   the support message, {subject, body} (SheetTexts.messageValue)
//   signal copyAddress()            copy the support address
//   signal copyDetails()            copy the whole body of the message shown now
//   signal done()                   close the sheet (also Return and Escape)
Rectangle {
    id: sheet

    required property var message

    signal copyAddress()
    signal copyDetails()
    signal done()

    // "address" or "details" while its confirmation lasts.
    readonly property alias copied: copiedValue.value

    width: 440
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 24 + 20
    height: implicitHeight
    color: Theme.sheet

    Keys.onReturnPressed: sheet.done()
    Keys.onEnterPressed: sheet.done()
    Keys.onEscapePressed: sheet.done()

    TransientValue {
        id: copiedValue
        duration: 2000
    }

    function detailsHeading() {
        const heading = Texts.text("MailFallback.Details")
        return heading === "MailFallback.Details" ? Texts.text("Details") : heading
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 16

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            OnboardingText {
                text: Texts.text("No email app opened")
                style: "title2"
                weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Layout.fillWidth: true
            }
            OnboardingText {
                text: Texts.text("Write to us from any email account. Paste the details below into your message so we can help faster.")
                style: "body"
                color: Theme.textSecondary
                Layout.fillWidth: true
            }
        }

        MailFallbackBox {
            Layout.fillWidth: true
            implicitHeight: addressRow.implicitHeight + 16
            RowLayout {
                id: addressRow
                x: 12
                y: 8
                width: parent.width - 20
                spacing: 12
                SelectableText {
                    objectName: "address"
                    text: SheetTexts.supportAddress
                    font: Qt.font({ family: Theme.fontFamily, pixelSize: 13, weight: Font.DemiBold })
                    color: Theme.text
                    Layout.fillWidth: true
                    FocusRing { control: parent; controlRadius: 2 }
                }
                PressButton {
                    objectName: "copyAddress"
                    small: true
                    text: sheet.copied === "address" ? Texts.text("Copied") : Texts.text("Copy Address")
                    onClicked: {
                        sheet.copyAddress()
                        copiedValue.show("address")
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            OnboardingText {
                text: sheet.detailsHeading()
                style: "callout"
                weight: Font.DemiBold
                color: Theme.textSecondary
                Layout.fillWidth: true
            }
            MailFallbackBox {
                Layout.fillWidth: true
                implicitHeight: diagnostics.implicitHeight + 24
                SelectableText {
                    id: diagnostics
                    objectName: "diagnostics"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: SheetTexts.diagnosticsPart(sheet.message ? sheet.message.body : "")
                    wrapMode: TextEdit.Wrap
                    font: Qt.font({ family: Theme.monoFontFamily, pixelSize: 11 })
                    color: Theme.textSecondary
                    FocusRing { control: parent; controlRadius: 2 }
                }
            }
            OnboardingText {
                text: Texts.text("The details hold no file names and no scan results. You can edit everything before you send it.")
                style: "subheadline"
                color: Theme.textTertiary
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PressButton {
                objectName: "copyDetails"
                text: sheet.copied === "details" ? Texts.text("Copied") : Texts.text("Copy Details")
                onClicked: {
                    sheet.copyDetails()
                    copiedValue.show("details")
                }
            }
            PressButton {
                objectName: "done"
                // The keys start on the button that closes the sheet and changes nothing.
                focus: true
                kind: PressButton.Kind.Primary
                text: Texts.text("Done")
                onClicked: sheet.done()
            }
        }
    }
}
