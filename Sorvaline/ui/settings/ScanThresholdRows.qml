import QtQuick
import Sorvaline

// The two scan thresholds: days unused before an item is offered, days unchanged for a worktree.
Column {
    id: rows

    required property SettingsViewModel settings
    property bool first: true

    width: parent ? parent.width : 0

    DayStepperRow {
        objectName: "idleDaysRow"
        first: rows.first
        title: Texts.text("Unused for at least")
        value: rows.settings.idleDays
        from: 7
        to: 365
        onStepped: days => rows.settings.setIdleDays(days)
    }
    DayStepperRow {
        objectName: "worktreeDaysRow"
        title: Texts.text("Worktrees unchanged for at least")
        value: rows.settings.worktreeStaleDays
        from: 1
        to: 90
        onStepped: days => rows.settings.setWorktreeStaleDays(days)
    }
}
