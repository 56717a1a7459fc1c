import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvaline

// A page's buttons, from the leading side, 12 apart. A link-like "plain" button stays at the
// leading edge and pushes the ones after it to the trailing end. Reports the pressed button's action.
RowLayout {
    id: row

    // [{title, action, role}] as OnboardingTexts gives them.
    property var buttons: []
    property real choiceWidth: 160
    // Whether a plain button pushes the rest away, so the row wants the full width.
    readonly property bool spreads: {
        for (let i = 0; i + 1 < buttons.length; ++i) {
            if (buttons[i].role === "plain")
                return true
        }
        return false
    }

    signal perform(var action)

    spacing: 12

    Repeater {
        model: row.buttons

        RowLayout {
            id: slot
            required property var modelData
            required property int index
            readonly property bool gapBefore: index > 0 && row.buttons[index - 1].role === "plain"

            spacing: 12
            Layout.fillWidth: gapBefore

            Item {
                visible: slot.gapBefore
                Layout.fillWidth: true
                Layout.minimumWidth: 12
            }
            Loader {
                sourceComponent: slot.modelData.role === "plain" ? plainButton : pressButton
                Layout.preferredWidth: slot.modelData.role === "choice" ? row.choiceWidth : (item ? item.implicitWidth : 0)
                Layout.preferredHeight: item ? item.implicitHeight : 0
                Layout.maximumWidth: slot.modelData.role === "plain" ? 360 : Number.POSITIVE_INFINITY
                Layout.fillWidth: slot.modelData.role === "plain"

                Component {
                    id: pressButton
                    PressButton {
                        objectName: "button" + slot.index
                        text: slot.modelData.title
                        kind: slot.modelData.role === "primary" ? PressButton.Kind.Primary : PressButton.Kind.Secondary
                        onClicked: row.perform(slot.modelData.action)
                    }
                }
                Component {
                    id: plainButton
                    T.Button {
                        id: link
                        objectName: "button" + slot.index
                        text: slot.modelData.title
                        hoverEnabled: true
                        padding: 0
                        implicitWidth: label.implicitWidth
                        implicitHeight: label.implicitHeight
                        background: null
                        contentItem: OnboardingText {
                            id: label
                            text: link.text
                            style: "callout"
                            weight: Font.Medium
                            color: Theme.accentText
                            horizontalAlignment: Text.AlignLeft
                        }
                        onClicked: row.perform(slot.modelData.action)
                        FocusRing { control: link; controlRadius: 2 }
                    }
                }
            }
        }
    }
}
