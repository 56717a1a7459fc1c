import QtQuick
import Sorvaline

// One agent's setup text: its name, for Cursor where the text goes, and the text in a copy box.
Column {
    id: row

    required property var line

    width: parent ? parent.width : 0
    spacing: 4

    ThemedText {
        text: row.line.title
        style: "subheadline"
        color: Theme.textSecondary
    }
    SettingsFooter {
        visible: row.line.isCursor
        width: row.width
        text: Texts.text("Add this to ~/.cursor/mcp.json.")
    }
    CopyableTextBox {
        objectName: "agentBox"
        text: row.line.text
        lineLimit: row.line.isCursor ? 0 : 3
    }
}
