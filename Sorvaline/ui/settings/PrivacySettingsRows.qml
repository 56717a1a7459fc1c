import QtQuick
import Sorvaline

// The Privacy section: the two settings that let data leave the computer.
Column {
    id: rows

    required property SettingsViewModel settings

    width: parent ? parent.width : 0

    TransientValue { id: crashFlash; duration: 2000 }

    SettingsToggleRow {
        objectName: "githubRow"
        first: true
        title: Texts.text("Check GitHub for merged pull requests")
        notes: [Texts.text("Uses your own gh login. Branch names and commit IDs are sent to GitHub; nothing else leaves this Mac.")]
        checked: rows.settings.githubMergeCheckEnabled
        onToggled: on => rows.settings.setGithubMergeCheckEnabled(on)
    }
    SettingsToggleRow {
        objectName: "crashRow"
        title: Texts.text("Send crash reports")
        notes: [rows.settings.crashReportsNote]
        highlighted: crashFlash.value === true
        checked: rows.settings.crashReportsEnabled
        switchEnabled: rows.settings.crashReportingConfigured
        onToggled: on => {
            if (rows.settings.crashReportingConfigured && on !== rows.settings.crashReportsEnabled)
                rows.settings.setCrashReportsEnabled(on)
            if (on)
                crashFlash.show(true)
        }
    }
}
