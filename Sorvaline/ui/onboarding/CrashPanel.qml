import QtQuick
import QtQuick.Layouts
import Sorvaline

// The crash-report page's panel: a sample report whose one path is replaced by the placeholder,
// and what a report never holds.
Item {
    id: panel

    readonly property var reportPoints: [
        Texts.text("No file or folder names"),
        Texts.text("No scan results or item names"),
        Texts.text("Nothing unless the app crashes")
    ]

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        spacing: 12

        OnboardingText {
            text: Texts.text("What a report looks like")
            style: "callout"
            weight: Font.DemiBold
            Layout.fillWidth: true
        }
        // The sample, read out as one label.
        Rectangle {
            objectName: "sampleReport"
            radius: 10
            color: Theme.inset
            border.width: 1
            border.color: Theme.border
            Layout.fillWidth: true
            implicitHeight: lines.implicitHeight + 24
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.text("Sample crash report where the file path is replaced with a placeholder")

            ColumnLayout {
                id: lines
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 2
                component Line: OnboardingText {
                    style: "monoSm"
                    color: Theme.textSecondary
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
                Line { text: "EXC_BAD_ACCESS"; color: Theme.text }
                Line { objectName: "sampleVersion"; text: OnboardingTexts.appDisplayName + " " + OnboardingTexts.appVersion }
                Line { text: Texts.text("macOS 26.0 \u00B7 Apple silicon"); Layout.bottomMargin: 8 }
                Line { text: "0 ScanEngine.measure(" }
                Row {
                    Line { text: "  " }
                    Rectangle {
                        radius: 3
                        color: Theme.accentTint
                        width: placeholder.implicitWidth + 6
                        height: placeholder.implicitHeight
                        Line {
                            id: placeholder
                            x: 3
                            text: "<path>"
                            color: Theme.accentText
                        }
                    }
                    Line { text: ")" }
                }
                Line { text: "1 SourceWalker.next()" }
            }
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: panel.reportPoints
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Symbol {
                        symbol: "xmark"
                        tint: Theme.textTertiary
                        size: 9
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                    }
                    OnboardingText {
                        text: modelData
                        style: "subheadline"
                        color: Theme.textTertiary
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
