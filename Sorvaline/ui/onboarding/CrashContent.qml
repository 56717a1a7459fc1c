import QtQuick
import QtQuick.Layouts
import Sorvaline

// The crash-report page's column: what a report is for, where it goes (the server this build
// reports to), and where the choice can be changed later.
ColumnLayout {
    id: content

    // The build's; previews and tests set their own.
    property string reportHost: OnboardingTexts.crashReportHost
    property url privacyPageURL: OnboardingTexts.privacyPageURL

    spacing: 16

    OnboardingTitle {
        text: Texts.text("Send crash reports?")
        Layout.fillWidth: true
    }
    OnboardingBody {
        objectName: "crashBody"
        text: OnboardingTexts.crashBody(content.reportHost)
        Layout.fillWidth: true
    }
    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        OnboardingText {
            text: Texts.text("You can change this any time in Settings \u203A Privacy.")
            style: "callout"
            color: Theme.textTertiary
            Layout.fillWidth: true
        }
        OnboardingText {
            id: link
            objectName: "privacyLink"
            visible: content.privacyPageURL.toString() !== ""
            text: Texts.text("What is sent")
            style: "callout"
            color: Theme.accentText
            font.underline: linkArea.containsMouse
            Accessible.role: Accessible.Link
            activeFocusOnTab: visible
            Keys.onSpacePressed: Qt.openUrlExternally(content.privacyPageURL)
            Keys.onReturnPressed: Qt.openUrlExternally(content.privacyPageURL)
            FocusRing { control: link; controlRadius: 2 }
            MouseArea {
                id: linkArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: link.forceActiveFocus(Qt.MouseFocusReason)
                onClicked: Qt.openUrlExternally(content.privacyPageURL)
            }
        }
    }
}
