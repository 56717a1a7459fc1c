import QtQuick
import QtQuick.Controls.Basic as Basic
import Sorvaline

// A pop-up menu beside a title. `choices` is a list of {label, value}; `chosen` reports a pick.
SettingsRow {
    id: row

    property string title
    property var choices: []
    property var value
    property bool pickerEnabled: true
    readonly property alias comboBox: combo
    signal chosen(var value)

    ThemedText {
        y: (combo.height - height) / 2
        text: row.title
        style: "body"
        opacity: row.pickerEnabled ? 1 : 0.5
    }
    Basic.ComboBox {
        id: combo
        x: parent.width - width
        width: 150
        height: 26
        enabled: row.pickerEnabled
        model: row.choices
        textRole: "label"
        valueRole: "value"
        currentIndex: row.choices.findIndex(c => c.value === row.value)
        font: Theme.font("body")
        onActivated: index => row.chosen(row.choices[index].value)
        opacity: enabled ? 1 : 0.5
        background: Rectangle {
            radius: 6
            color: Theme.control
            border.width: 1
            border.color: Theme.border
            FocusRing { control: combo }
        }
        contentItem: ThemedText {
            leftPadding: 8
            rightPadding: 20
            verticalAlignment: Text.AlignVCenter
            text: combo.displayText
            elide: Text.ElideRight
        }
        indicator: ThemedText {
            x: combo.width - width - 8
            y: (combo.height - height) / 2
            text: "⌄"
            color: Theme.textSecondary
        }
        // The list draws in the page's colours: the control's own palette would put white text on
        // the light highlight of its default rows.
        delegate: Basic.ItemDelegate {
            required property var modelData
            required property int index
            objectName: "choice_" + index
            width: ListView.view ? ListView.view.width : combo.width
            height: 24
            // The control's own padding leaves a 24-point row no height for its text.
            padding: 0
            leftPadding: 8
            rightPadding: 8
            highlighted: combo.highlightedIndex === index
            contentItem: ThemedText {
                verticalAlignment: Text.AlignVCenter
                text: modelData.label
                elide: Text.ElideRight
                color: Theme.text
            }
            background: Rectangle {
                radius: 4
                color: parent.highlighted ? Theme.accentTint : "transparent"
            }
        }
        popup: Basic.Popup {
            objectName: "choices"
            y: combo.height + 2
            width: combo.width
            implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
            padding: 4
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: combo.popup.visible ? combo.delegateModel : null
                currentIndex: combo.highlightedIndex
                boundsBehavior: Flickable.StopAtBounds
            }
            background: Rectangle {
                radius: 6
                color: Theme.surfaceRaised
                border.width: 1
                border.color: Theme.border
            }
        }
    }
}
