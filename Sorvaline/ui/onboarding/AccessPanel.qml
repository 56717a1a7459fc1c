import QtQuick
import QtQuick.Layouts
import Sorvaline

// The access page's panel: a drawing of the Full Disk Access list of System Settings with this
// application's row, its switch highlighted while off and green once on.
Item {
    id: panel

    property bool granted: false

    component ListSwitch: Item {
        property bool isOn: false
        property bool highlighted: false
        width: 32
        height: 18
        implicitWidth: 32
        implicitHeight: 18
        Rectangle {
            objectName: "track"
            anchors.fill: parent
            radius: 9
            color: parent.isOn ? Theme.green : Theme.borderStrong
        }
        Rectangle {
            objectName: "knob"
            x: parent.isOn ? parent.width - 16 : 2
            y: 2
            width: 14
            height: 14
            radius: 7
            color: Theme.rgba(0xFFFFFF, 1)
        }
        Rectangle {
            objectName: "ring"
            anchors.fill: parent
            visible: parent.highlighted
            radius: 9
            color: "transparent"
            border.width: 2
            border.color: Theme.accentText
        }
    }

    component PlaceholderRow: RowLayout {
        property real barWidth: 96
        spacing: 8
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        Rectangle { width: 20; height: 20; radius: 4; color: Theme.insetStrong }
        Rectangle { width: parent.barWidth; height: 8; radius: 4; color: Theme.fill }
        Item { Layout.fillWidth: true }
        ListSwitch {}
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        spacing: 12

        RowLayout {
            spacing: 5
            Layout.fillWidth: true
            Symbol { symbol: "gearshape"; tint: Theme.textTertiary; size: 11 }
            OnboardingText {
                text: Texts.text("System Settings \u203A Privacy & Security")
                style: "subheadline"
                color: Theme.textTertiary
                Layout.fillWidth: true
            }
        }
        OnboardingText {
            text: Texts.text("Full Disk Access")
            style: "title3"
            weight: Font.DemiBold
            Layout.fillWidth: true
        }
        // The drawn list: a picture, not a control.
        Rectangle {
            objectName: "settingsList"
            radius: 10
            color: Theme.inset
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight
            Accessible.role: Accessible.Graphic
            Accessible.name: panel.granted
                ? Texts.text("Full Disk Access list with %@ turned on", [OnboardingTexts.appDisplayName])
                : Texts.text("Full Disk Access list with the %@ switch highlighted", [OnboardingTexts.appDisplayName])

            ColumnLayout {
                id: rows
                width: parent.width
                spacing: 0
                PlaceholderRow { barWidth: 96 }
                Rectangle { height: 1; color: Theme.divider; Layout.fillWidth: true }
                Rectangle {
                    objectName: "appRow"
                    color: Theme.accentTint
                    Layout.fillWidth: true
                    implicitHeight: Math.max(20, appName.implicitHeight) + 16
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8
                        AppIconTile { size: 20 }
                        OnboardingText {
                            id: appName
                            text: OnboardingTexts.appDisplayName
                            style: "callout"
                            weight: Font.DemiBold
                            wrapMode: Text.NoWrap
                        }
                        Item { Layout.fillWidth: true }
                        ListSwitch {
                            objectName: "appSwitch"
                            isOn: panel.granted
                            highlighted: !panel.granted
                        }
                    }
                }
                PlaceholderRow { barWidth: 72 }
            }
            // The hairline edge, over the rows.
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Theme.border
            }
        }
        OnboardingText {
            text: Texts.text("You turn it on yourself. %@ cannot change this setting.", [OnboardingTexts.appDisplayName])
            style: "subheadline"
            color: Theme.textTertiary
            Layout.fillWidth: true
        }
    }
}
