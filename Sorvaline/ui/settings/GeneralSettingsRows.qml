import QtQuick
import Sorvaline

// The General section: developer mode, launch at login with its approval and error lines, and the
// command-line tool.
Column {
    id: rows

    required property ScanViewModel scan
    required property SettingsViewModel settings

    width: parent ? parent.width : 0

    TransientValue { id: developerFlash; duration: 2000 }
    TransientValue { id: loginFlash; duration: 2000 }

    SettingsToggleRow {
        objectName: "developerModeRow"
        first: true
        title: Texts.text("Developer mode")
        notes: [Texts.text("Adds coding agents, worktrees, Xcode, simulators, package caches and Docker. Applies to the next scan.")]
        highlighted: developerFlash.value === true
        checked: rows.scan.developerMode
        onToggled: on => {
            rows.scan.setDeveloperMode(on)
            if (on)
                developerFlash.show(true)
        }
    }
    SettingsToggleRow {
        objectName: "launchAtLoginRow"
        title: Texts.text("Launch at login")
        notes: rows.settings.monitoringNote !== "" ? [rows.settings.loginItemNote, rows.settings.monitoringNote]
                                                   : [rows.settings.loginItemNote]
        // Turning Monitoring on or Launch at login off brings the second note.
        noteRoom: 2
        highlighted: loginFlash.value === true
        // The accent is this design's red, and the row's own error line shows below it: a change that
        // went through must not read as one that failed.
        highlightColor: Theme.text
        checked: rows.settings.launchAtLoginOn
        onToggled: on => {
            rows.settings.setLaunchAtLogin(on)
            if (on && rows.settings.launchAtLoginOn)
                loginFlash.show(true)
        }
    }
    // This desktop never holds a login item for approval; the line stays for systems that do.
    SettingsRow {
        objectName: "approvalRow"
        visible: rows.settings.loginItemStatus === "requiresApproval"
        SettingsFooter {
            width: parent.width
            text: rows.settings.approvalNote
        }
    }
    SettingsRow {
        objectName: "loginErrorRow"
        visible: rows.settings.loginItemError !== ""
        Row {
            spacing: 6
            width: parent.width
            Symbol { symbol: "info.circle"; tint: Theme.textSecondary; size: 13; y: 1 }
            ThemedText {
                width: parent.width - 19
                text: rows.settings.loginItemError
                style: "subheadline"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    CommandLineSettingsRows { objectName: "commandLineRow"; settings: rows.settings }
}
