import QtQuick
import Sorvaline

// The Monitoring section: the switch, the hour of the daily check, and a warning while the desktop
// does not show this application's notifications.
Column {
    id: rows

    required property SettingsViewModel settings

    width: parent ? parent.width : 0

    SettingsToggleRow {
        objectName: "monitoringRow"
        first: true
        title: Texts.text("Monitoring")
        checked: rows.settings.monitoringEnabled
        onToggled: on => rows.settings.setMonitoringEnabled(on)
    }
    SettingsPicker {
        objectName: "hourPicker"
        title: Texts.text("Daily check at")
        choices: Array.from({ length: 24 }, (_, hour) => ({ label: SettingsTexts.hourLabel(hour), value: hour }))
        value: rows.settings.monitoringHour
        pickerEnabled: rows.settings.monitoringEnabled
        onChosen: hour => rows.settings.setMonitoringHour(hour)
    }
    SettingsRow {
        objectName: "notificationsOffRow"
        visible: rows.settings.monitoringEnabled && rows.settings.notificationPermission === "denied"
        Row {
            spacing: 6
            width: parent.width
            Symbol { symbol: "bell.slash"; tint: Theme.textSecondary; size: 13; y: 1 }
            ThemedText {
                width: parent.width - 19
                text: rows.settings.notificationsOffNote
                style: "subheadline"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
}
