import QtQuick
import QtQuick.Layouts
import Sorvaline

// One release's notes over the window: a header, a row per note, the crash-report question when the
// presentation carries it, and Continue. Decides and stores nothing.
//   required property var presentation   SheetTexts.presentationValue: {id, version, items, updatedFrom,
//                                        asksCrashReports, origin}
//   signal answerCrash(bool send)        the answer to the crash-report question
//   signal continueRequested()           Continue, Return or Escape
Rectangle {
    id: sheet

    required property var presentation

    signal answerCrash(bool send)
    signal continueRequested()

    readonly property bool asksCrashReports: presentation ? presentation.asksCrashReports === true : false
    readonly property bool hasUpdatedFrom: presentation ? typeof presentation.updatedFrom === "string" : false
    // 1 while the question shows; fades to 0 as it goes and the sheet shrinks with it.
    property real questionShown: asksCrashReports ? 1 : 0

    Behavior on questionShown {
        NumberAnimation {
            duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.BezierSpline
            easing.bezierCurve: Motion.curve
        }
    }

    width: 460
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 28 + 20
    height: implicitHeight
    color: Theme.sheet

    Keys.onReturnPressed: sheet.continueRequested()
    Keys.onEnterPressed: sheet.continueRequested()
    Keys.onEscapePressed: sheet.continueRequested()

    ColumnLayout {
        id: column
        x: 28
        y: 28
        width: sheet.width - 56
        spacing: 20

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            AppIconTile { size: 48 }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                OnboardingText {
                    objectName: "title"
                    text: Texts.text("What\u2019s new in %@ %@", [SheetTexts.appDisplayName,
                        SheetTexts.displayVersion(sheet.presentation ? sheet.presentation.version : "")])
                    style: "title1"
                    weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Layout.fillWidth: true
                }
                OnboardingText {
                    objectName: "updatedFrom"
                    visible: sheet.hasUpdatedFrom
                    text: sheet.hasUpdatedFrom ? Texts.text("You updated from %@", [sheet.presentation.updatedFrom]) : ""
                    style: "callout"
                    color: Theme.textTertiary
                    Layout.fillWidth: true
                }
            }
        }

        ColumnLayout {
            objectName: "notes"
            spacing: 16
            Layout.fillWidth: true
            Repeater {
                model: sheet.presentation ? sheet.presentation.items : []
                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.title + ". " + modelData.body
                    Rectangle {
                        width: 32
                        height: 32
                        radius: 8
                        color: Theme.accentTint
                        Layout.alignment: Qt.AlignTop
                        Symbol {
                            anchors.centerIn: parent
                            symbol: modelData.symbol
                            tint: Theme.accentText
                            size: 16
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        OnboardingText {
                            objectName: "noteTitle" + index
                            text: modelData.title
                            style: "headline"
                            Layout.fillWidth: true
                        }
                        OnboardingText {
                            id: noteBody
                            text: modelData.body
                            style: "callout"
                            color: Theme.textSecondary
                            lineHeightMode: Text.FixedHeight
                            lineHeight: Math.ceil(bodyMetrics.height) + 2
                            Layout.fillWidth: true
                            FontMetrics { id: bodyMetrics; font: noteBody.font }
                        }
                    }
                }
            }
        }

        // The crash-report question, under a line.
        Item {
            id: question
            objectName: "crashQuestion"
            visible: sheet.questionShown > 0
            opacity: sheet.questionShown
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: (questionRow.implicitHeight + 16) * sheet.questionShown
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.divider
            }
            RowLayout {
                id: questionRow
                y: 16
                width: parent.width
                spacing: 12
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    OnboardingText {
                        text: Texts.text("Send crash reports?")
                        style: "callout"
                        weight: Font.DemiBold
                        Layout.fillWidth: true
                    }
                    OnboardingText {
                        text: Texts.text("Only if %@ crashes. Paths are removed first.", [SheetTexts.appDisplayName])
                        style: "subheadline"
                        color: Theme.textTertiary
                        Layout.fillWidth: true
                    }
                }
                OnboardingButtonRow {
                    objectName: "crashButtons"
                    buttons: OnboardingTexts.whatsNewCrashButtons()
                    choiceWidth: 120
                    onPerform: action => {
                        if (action.kind === "chooseCrashReports")
                            sheet.answerCrash(action.send)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PressButton {
                objectName: "continue"
                // The keys start on the button that closes the sheet and changes nothing.
                focus: true
                kind: PressButton.Kind.Primary
                text: Texts.text("Continue")
                onClicked: sheet.continueRequested()
            }
        }
    }
}
