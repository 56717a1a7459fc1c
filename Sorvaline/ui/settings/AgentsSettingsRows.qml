import QtQuick
import Sorvaline

// The Agents section: what agents may do through the helper's MCP server, and how to connect them.
Column {
    id: rows

    required property SettingsViewModel settings
    readonly property var lines: settings.agentLines

    width: parent ? parent.width : 0

    SettingsToggleRow {
        objectName: "mcpCleanRow"
        first: true
        title: Texts.text("Allow agents to clean through MCP")
        notes: [rows.settings.mcpCleanNote]
        checked: rows.settings.mcpCleanEnabled
        onToggled: on => rows.settings.setMcpCleanEnabled(on)
    }
    SettingsToggleRow {
        objectName: "claudeAutoTidyRow"
        title: Texts.text("Tidy finished worktrees after Claude Code sessions")
        notes: [rows.settings.claudeAutoTidyNote]
        checked: rows.settings.claudeAutoTidyEnabled
        onToggled: on => rows.settings.setClaudeAutoTidyEnabled(on)
    }
    SettingsRow {
        objectName: "connectRow"
        Column {
            width: parent.width
            spacing: 12
            SettingLabel {
                width: parent.width
                title: Texts.text("Connect an agent")
                notes: [Texts.text("The server runs on this Mac and talks only through standard input and output.")]
            }
            Repeater {
                model: rows.lines
                AgentSetupRow {
                    required property var modelData
                    line: modelData
                }
            }
        }
    }
}
