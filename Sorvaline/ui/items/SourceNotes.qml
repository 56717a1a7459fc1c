import QtQuick
import Sorvaline

// What the page's sources said about the last scan, one line each, above the cards: a note must show
// also when its source lists nothing.
Column {
    id: notes
    // [{source, title, text}]
    property var notes: []

    spacing: 4
    Repeater {
        model: notes.notes
        SimulatorNoteLabel {
            required property var modelData
            objectName: "sourceNote:" + modelData.source
            width: notes.width
            text: Texts.text("%@: %@", [modelData.title, modelData.text])
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
