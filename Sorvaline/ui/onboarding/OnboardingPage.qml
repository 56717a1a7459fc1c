import QtQuick
import QtQuick.Layouts
import Sorvaline

// The frame of every onboarding page: a 300-point panel on the left; on the right the step marks,
// the page's content (at most 360 wide) and a footer with an optional note over the buttons.
// Return presses the primary button.
Rectangle {
    id: page

    // {index, count}, or null for no step marks.
    property var progress: null
    // [{title, action, role}]
    property var buttons: []
    property string note
    property Component panel
    property Component content

    signal perform(var action)

    color: Theme.bg
    focus: true
    implicitWidth: 760
    implicitHeight: 520

    function pressPrimary() {
        for (const button of buttons) {
            if (button.role === "primary") {
                perform(button.action)
                return true
            }
        }
        return false
    }
    Keys.onReturnPressed: event => { event.accepted = pressPrimary() }
    Keys.onEnterPressed: event => { event.accepted = pressPrimary() }

    Rectangle {
        id: panelColumn
        objectName: "panelColumn"
        width: 300
        height: parent.height
        color: Theme.surface

        Loader {
            objectName: "panelLoader"
            anchors.fill: parent
            sourceComponent: page.panel
        }
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.divider
        }
    }

    ColumnLayout {
        objectName: "mainColumn"
        anchors.left: panelColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.topMargin: 32
        anchors.bottomMargin: 24
        spacing: 0

        OnboardingStepIndicator {
            objectName: "stepIndicator"
            visible: page.progress !== null && page.progress !== undefined
            progress: page.progress ?? ({ index: 0, count: 0 })
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 24
        }
        Loader {
            id: contentLoader
            objectName: "contentLoader"
            sourceComponent: page.content
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            Layout.alignment: Qt.AlignLeft
            Layout.preferredHeight: item ? item.implicitHeight : 0
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 24
        }
        ColumnLayout {
            objectName: "footer"
            spacing: 12
            Layout.fillWidth: true
            // A layout takes its children's largest width as its own limit; the footer spans the column.
            Layout.maximumWidth: Number.POSITIVE_INFINITY

            OnboardingText {
                objectName: "note"
                visible: page.note !== ""
                text: page.note
                style: "subheadline"
                color: Theme.textTertiary
                horizontalAlignment: Text.AlignRight
                Layout.fillWidth: true
            }
            OnboardingButtonRow {
                objectName: "buttonRow"
                buttons: page.buttons
                choiceWidth: 160
                Layout.alignment: Qt.AlignRight
                Layout.fillWidth: spreads
                onPerform: action => page.perform(action)
            }
        }
    }
}
