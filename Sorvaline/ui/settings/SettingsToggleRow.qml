import QtQuick
import Sorvaline

// A toggle row: the label takes the width the switch leaves. `toggled` carries the wanted state.
SettingsRow {
    id: row

    property string title
    property var notes: []
    property alias noteRoom: label.noteRoom
    property bool highlighted: false
    property alias highlightColor: label.highlightColor
    property bool checked: false
    property bool switchEnabled: true
    readonly property alias switchControl: toggle
    signal toggled(bool on)

    SettingLabel {
        id: label
        width: parent.width - toggle.width - 12
        title: row.title
        notes: row.notes
        highlighted: row.highlighted
    }
    SettingsSwitch {
        id: toggle
        x: parent.width - width
        checked: row.checked
        enabled: row.switchEnabled
        onClicked: {
            const wanted = checked
            checked = Qt.binding(() => row.checked)
            row.toggled(wanted)
        }
    }
}
