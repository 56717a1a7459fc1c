import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvaline

// The line under the sidebar: when the last scan ran (re-read every minute), and the settings button.
Item {
    id: footer

    required property WindowState windowState
    required property bool isSettingsSelected
    signal openSettings()
    readonly property bool holdsKeys: settingsButton.activeFocus
    function takeKeys() { settingsButton.forceActiveFocus(Qt.OtherFocusReason) }

    // Moves on once a minute without any other change.
    property date now: new Date()
    // The revision is an argument so that the compiled binding cannot drop it as an unused read.
    readonly property var status: statusAt(footer.windowState.statusRevision, footer.now)
    function statusAt(revision: int, now: date): var { return footer.windowState.statusLine(now) }

    implicitHeight: 1 + row.implicitHeight + 16

    Timer {
        interval: 60000
        repeat: true
        running: true
        onTriggered: footer.now = new Date()
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.divider
    }
    RowLayout {
        id: row
        x: 16
        y: 9
        width: footer.width - 32
        spacing: 8

        Rectangle {
            objectName: "dot"
            width: 6
            height: 6
            radius: 3
            color: footer.status.isNeutral ? Theme.gray : Theme.green
            Accessible.ignored: true
        }
        ThemedText {
            objectName: "status"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            style: "subheadline"
            color: Theme.textSecondary
            text: footer.status.text
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item { Layout.minimumWidth: 8; implicitWidth: 8 }
        Item {
            id: settingsButton
            objectName: "settingsButton"
            implicitWidth: 24
            implicitHeight: 24
            IconTile {
                symbol: "gearshape"
                size: 24
                isSelected: footer.isSettingsSelected
            }
            MouseArea {
                id: settingsArea
                anchors.fill: parent
                hoverEnabled: true
                onPressed: parent.forceActiveFocus(Qt.MouseFocusReason)
                onClicked: footer.openSettings()
            }
            activeFocusOnTab: true
            Keys.onSpacePressed: footer.openSettings()
            Keys.onReturnPressed: footer.openSettings()
            Keys.onEnterPressed: footer.openSettings()
            FocusRing { control: parent; controlRadius: 6 }
            Controls.ToolTip.text: Texts.text("Settings")
            Controls.ToolTip.visible: settingsArea.containsMouse
            Controls.ToolTip.delay: 600
            Accessible.role: Accessible.Button
            Accessible.name: Texts.text("Settings")
            Accessible.selected: footer.isSettingsSelected
            Accessible.onPressAction: footer.openSettings()
        }
    }
}
