import QtQuick
import Sorvaline

// The command that links the command-line helper into /usr/local/bin, to read and copy.
SettingsRow {
    id: row

    required property SettingsViewModel settings
    readonly property string command: settings.linkCommand

    Column {
        width: parent.width
        spacing: 8
        SettingLabel {
            width: parent.width
            title: Texts.text("Command-line tool")
            notes: [Texts.text("Asks for your password: /usr/local/bin belongs to the system. Run it again if you move the app.")]
        }
        CopyableTextBox {
            objectName: "linkCommandBox"
            text: row.command
            lineLimit: 3
        }
    }
}
