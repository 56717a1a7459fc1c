import QtQuick
import Sorvaline

// The Support section: report a problem or suggest a feature. `compose` carries 0 for a problem,
// 1 for a feature.
Column {
    id: rows

    signal compose(int kind)

    width: parent ? parent.width : 0

    Repeater {
        model: [
            { title: Texts.text("Something not working?"), note: Texts.text("Tell us what happened and what you expected."),
              button: Texts.text("Report a Problem…"), kind: 0 },
            { title: Texts.text("Missing something?"), note: SettingsTexts.featureNote(),
              button: Texts.text("Suggest a Feature…"), kind: 1 }
        ]
        SettingsRow {
            id: supportRow
            required property var modelData
            required property int index
            objectName: "supportRow" + index
            first: index === 0
            SettingLabel {
                y: Math.max(0, (button.height - height) / 2)
                width: parent.width - button.width - 12
                title: supportRow.modelData.title
                notes: [supportRow.modelData.note]
            }
            PressButton {
                id: button
                objectName: "supportButton" + supportRow.index
                x: parent.width - width
                kind: PressButton.Kind.Secondary
                text: supportRow.modelData.button
                onClicked: rows.compose(supportRow.modelData.kind)
            }
        }
    }
}
