import QtQuick
import Sorvaline

// The inline rule editor. Its choices start afresh each time it is shown. Only sources offered right
// now count: a source ticked before developer mode was switched off neither enables "Add" nor joins
// the rule.
Column {
    id: editor

    property var sources: []
    property var selected: []
    property int days: 30
    property real bytes: 0
    readonly property var effectiveSelection: selected.filter(id => sources.some(s => s.id === id))
    readonly property bool canAdd: effectiveSelection.length > 0
    signal add(var sources, int days, real bytes)
    signal cancel()

    width: parent ? parent.width : 0

    function setSource(id, on) {
        const others = selected.filter(s => s !== id)
        selected = on ? others.concat([id]) : others
    }

    SettingsRow {
        objectName: "editorSources"
        Column {
            width: parent.width
            spacing: 12
            ThemedText {
                text: Texts.text("Sources")
                style: "subheadline"
                color: Theme.textSecondary
            }
            Grid {
                columns: 2
                rowSpacing: 8
                width: parent.width
                Repeater {
                    model: editor.sources
                    SourceCheckBox {
                        required property var modelData
                        objectName: "source_" + modelData.id
                        width: editor.width / 2 - 14
                        text: modelData.title
                        checked: editor.selected.indexOf(modelData.id) >= 0
                        onClicked: editor.setSource(modelData.id, checked)
                    }
                }
            }
        }
    }
    DayStepperRow {
        objectName: "editorDays"
        title: Texts.text("Unused for at least")
        value: editor.days
        from: 7
        to: 365
        onStepped: value => editor.days = value
    }
    SettingsPicker {
        objectName: "editorSize"
        title: Texts.text("Minimum size")
        choices: SettingsTexts.sizeChoices().map(c => ({ label: c.label, value: c.bytes }))
        value: editor.bytes
        onChosen: value => editor.bytes = value
    }
    SettingsRow {
        objectName: "editorButtons"
        Row {
            x: parent.width - width
            spacing: 8
            PressButton {
                objectName: "cancelButton"
                kind: PressButton.Kind.Secondary
                text: Texts.text("Cancel")
                onClicked: editor.cancel()
            }
            PressButton {
                objectName: "addButton"
                kind: PressButton.Kind.Primary
                text: Texts.text("Add")
                enabled: editor.canAdd
                onClicked: editor.add(editor.effectiveSelection, editor.days, editor.bytes)
            }
        }
    }
}
