import QtQuick
import QtQuick.Controls.Basic as Basic
import Sorvaline

// The settings page: one form of seven sections, at most 720 points wide and centred, over the page
// background. Each time it is shown it re-reads the login item, the deletion log and the
// notification permission.
//
// Properties: scan (ScanViewModel: developerMode, setDeveloperMode), settings (SettingsViewModel).
// Signals: writeToSupport(int kind): 0 reports a problem, 1 suggests a feature.
Rectangle {
    id: page

    required property ScanViewModel scan
    required property SettingsViewModel settings
    signal writeToSupport(int kind)

    readonly property alias flickable: flick

    color: Theme.bg

    function refreshShownState() {
        page.settings.refresh()
        page.settings.startRefreshingNotificationPermission()
    }
    Component.onCompleted: if (visible) refreshShownState()
    onVisibleChanged: if (visible) refreshShownState()

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Held at whole pixels: a click settles a list at a fraction of a pixel on the nearest whole one,
        // so the page would move under the pointer wherever the rows above left it.
        pixelAligned: true
        Basic.ScrollBar.vertical: Basic.ScrollBar { }

        Column {
            id: form
            objectName: "settingsForm"
            width: Math.min(720, flick.width - 40)
            x: (flick.width - width) / 2
            y: 24
            spacing: 22

            ThemedText {
                objectName: "pageTitle"
                x: 4
                text: Texts.text("Settings")
                style: "title1"
            }
            SettingsSection {
                objectName: "generalSection"
                width: form.width
                header: Texts.text("General")
                GeneralSettingsRows { scan: page.scan; settings: page.settings }
            }
            SettingsSection {
                objectName: "agentsSection"
                width: form.width
                header: Texts.text("Agents")
                AgentsSettingsRows { settings: page.settings }
            }
            SettingsSection {
                objectName: "monitoringSection"
                width: form.width
                header: Texts.text("Monitoring")
                footer: page.settings.scheduleText
                MonitoringSettingsRows { settings: page.settings }
            }
            SettingsSection {
                objectName: "cleanupSection"
                width: form.width
                header: Texts.text("Automatic cleanup")
                footer: page.settings.automaticCleanupNote
                CleanupSettingsRows {
                    objectName: "cleanupRows"
                    settings: page.settings
                    developerMode: page.scan.developerMode
                }
            }
            SettingsSection {
                objectName: "privacySection"
                width: form.width
                header: Texts.text("Privacy")
                PrivacySettingsRows { settings: page.settings }
            }
            SettingsSection {
                objectName: "supportSection"
                width: form.width
                header: Texts.text("Support")
                footer: SettingsTexts.supportFootnote()
                SupportSettingsRows { onCompose: kind => page.writeToSupport(kind) }
            }
            SettingsSection {
                objectName: "dataSection"
                width: form.width
                header: Texts.text("Data")
                DataSettingsRows { objectName: "dataRows"; settings: page.settings }
            }
        }
    }
}
