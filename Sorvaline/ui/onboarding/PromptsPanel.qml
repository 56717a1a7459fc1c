import QtQuick
import QtQuick.Layouts
import Sorvaline

// The folder-prompts page's panel: a small stack of sample system prompts, so the user knows
// those windows when they come, and who shows them.
Item {
    id: panel

    component PromptCard: Item {
        id: card
        property bool content: false
        width: 216
        height: Math.max(132, (content ? inner.implicitHeight : 0) + 32)

        // The shadow: plain layers, 8 points down, fading outwards.
        Repeater {
            model: 3
            Rectangle {
                x: -index * 3
                y: 8 - index * 3
                width: card.width + index * 6
                height: card.height + index * 6
                radius: 12 + index * 3
                color: Qt.rgba(0, 0, 0, Theme.cardShadow.a / (index + 1))
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.surface
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.control
            border.width: 1
            border.color: Theme.border
        }
        ColumnLayout {
            id: inner
            visible: card.content
            x: 16
            y: 16
            width: card.width - 32
            spacing: 8
            AppIconTile {
                size: 36
                Layout.alignment: Qt.AlignHCenter
            }
            OnboardingText {
                text: Texts.text("\u201C%@\u201D would like to access files in your Desktop folder.", [OnboardingTexts.appDisplayName])
                style: "callout"
                weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: [Texts.text("Don\u2019t Allow"), Texts.text("Allow")]
                    Rectangle {
                        radius: 4
                        color: Theme.fill
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.minimumHeight: 22
                        OnboardingText {
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            text: modelData
                            style: "subheadline"
                            color: Theme.textSecondary
                            wrapMode: Text.NoWrap
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 36
        anchors.topMargin: 64
        anchors.bottomMargin: 32
        spacing: 0

        Item { Layout.fillHeight: true; Layout.minimumHeight: 32 }
        Item {
            objectName: "cardStack"
            Accessible.ignored: true
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 216
            implicitHeight: front.height
            PromptCard { anchors.centerIn: parent; opacity: 0.45; rotation: -4; transform: Translate { x: 8; y: -52 } }
            PromptCard { anchors.centerIn: parent; opacity: 0.7; rotation: -2; transform: Translate { x: 4; y: -26 } }
            PromptCard { id: front; objectName: "frontCard"; anchors.centerIn: parent; content: true }
        }
        Item { Layout.fillHeight: true; Layout.minimumHeight: 32 }
        OnboardingText {
            text: Texts.text("These windows come from macOS, not from %@. They appear once per place.", [OnboardingTexts.appDisplayName])
            style: "subheadline"
            color: Theme.textTertiary
            Layout.fillWidth: true
        }
    }
}
