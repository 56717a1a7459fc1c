import QtQuick
import QtQuick.Layouts
import Sorvaline

// The access page's column. Not granted: what access changes and the three steps to turn it on.
// Granted: a check and a confirmation. The two cross-fade when the state changes.
Item {
    id: content

    property bool granted: false

    implicitHeight: granted ? grantedColumn.implicitHeight : askingColumn.implicitHeight

    component Fade: NumberAnimation {
        duration: Motion.reduceMotion ? Motion.reducedDuration : 600
        easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.BezierSpline
        easing.bezierCurve: Motion.curve
    }

    ColumnLayout {
        id: grantedColumn
        objectName: "grantedColumn"
        width: parent.width
        spacing: 16
        opacity: content.granted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { Fade {} }

        Loader {
            // Made anew each time access turns on, so the check grows again.
            active: content.granted
            sourceComponent: GrantedCheck {}
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        OnboardingTitle {
            text: Texts.text("Full Disk Access is on")
            Layout.fillWidth: true
        }
        OnboardingBody {
            text: Texts.text("macOS will not ask about folders. You can turn it off any time in System Settings.")
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        id: askingColumn
        objectName: "askingColumn"
        width: parent.width
        spacing: 16
        opacity: content.granted ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { Fade {} }

        OnboardingTitle {
            text: Texts.text("Allow Full Disk Access")
            Layout.fillWidth: true
        }
        OnboardingBody {
            text: Texts.text("With it, macOS does not ask you folder by folder, and Mail downloads, Messages attachments and iOS backups are counted too.")
            Layout.fillWidth: true
        }
        // The numbered steps.
        ColumnLayout {
            objectName: "numberedSteps"
            spacing: 8
            Layout.topMargin: 4
            Layout.fillWidth: true
            Repeater {
                model: OnboardingTexts.accessSteps
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    OnboardingText {
                        text: String(index + 1)
                        style: "body"
                        weight: Font.DemiBold
                        color: Theme.accentText
                        wrapMode: Text.NoWrap
                        Layout.preferredWidth: 12
                        Layout.alignment: Qt.AlignBaseline
                    }
                    OnboardingText {
                        objectName: "step" + index
                        text: modelData
                        style: "body"
                        color: Theme.text
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBaseline
                    }
                }
            }
        }
    }
}
