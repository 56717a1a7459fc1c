import QtQuick
import Sorvaline

// The Data section: the scan thresholds and the export of the deletion log.
Column {
    id: rows

    required property SettingsViewModel settings
    readonly property alias exportButton: exportButton

    width: parent ? parent.width : 0

    TransientValue { id: exported; duration: 4000 }

    ScanThresholdRows { settings: rows.settings }

    SettingsRow {
        objectName: "exportRow"
        Column {
            width: parent.width
            spacing: 6
            PressButton {
                id: exportButton
                objectName: "exportButton"
                kind: PressButton.Kind.Secondary
                text: exported.value === true ? Texts.text("Exported") : Texts.text("Export Deletion Log…")
                enabled: rows.settings.canExportDeletionLog
                onClicked: {
                    if (rows.settings.exportDeletionLogThroughPanel())
                        exported.show(true)
                }
            }
            SettingsFooter {
                objectName: "exportMessage"
                visible: rows.settings.exportMessage !== ""
                width: parent.width
                text: rows.settings.exportMessage
            }
            SettingsFooter {
                objectName: "emptyLogNote"
                visible: !rows.settings.canExportDeletionLog
                width: parent.width
                text: rows.settings.emptyLogNote
            }
        }
    }
}
