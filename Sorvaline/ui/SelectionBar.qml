import QtQuick
import Sorvaline

// The strip under a page's item list: how many of the listed items are selected and what they free,
// "Select recommended" where the page offers it, "Apply", the notes that belong to the selection,
// and what the running or last apply did. It keeps nothing itself: everything is read from the
// scan and action view models, and every button calls the action view model.
//
// `items` is the page's ScanItemList. `scan` has isScanning. `actions` has selection (ids), isBusy,
// progress ({completed, total, currentTitle} or null), summary or null, preparationError (text or
// empty), and apply(items), preloadBackupStatus(items), selectionBackupReminder(items) and
// dismissApplyStatus(); each is handed the listed items and takes the selected ones itself.
Item {
    id: bar

    property var items
    property var scan: null
    property var actions: null
    property bool offersRecommended: false
    // The apply results' own texts: the line of a summary's byte counts, and the simulator note of
    // a selection (empty when there is none).
    property var summaryLine: function(summary) { return "" }
    property var simulatorRestartNote: function(selected) { return "" }

    readonly property var selectionIds: actions ? actions.selection : []
    readonly property var selected: Selection.selectedItems(items, selectionIds)
    readonly property int selectedCount: Selection.count(selected)
    readonly property real selectedBytes: Selection.actionableBytes(selected)
    readonly property bool isScanning: scan ? scan.isScanning : false
    readonly property bool isBusy: actions ? actions.isBusy : false
    // Asked again whenever the selection changes.
    readonly property string backupReminder: actions && selectionIds ? (actions.selectionBackupReminder(items) || "") : ""
    readonly property string simulatorNote: simulatorRestartNote(selected) || ""

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 24

    // Loads the backup status once the selection is large enough; again whenever its size changes.
    onSelectedBytesChanged: preloadBackup()
    Component.onCompleted: preloadBackup()
    function preloadBackup() {
        if (actions)
            actions.preloadBackupStatus(items)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.sheet
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.divider
    }

    Column {
        id: column
        x: 20
        y: 12
        width: bar.width - 40
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(headline.implicitHeight, applyButton.implicitHeight)

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                SelectionHeadlineView {
                    id: headline
                    objectName: "headline"
                    anchors.verticalCenter: parent.verticalCenter
                    headline: Selection.headline(bar.selected)
                }
                Row {
                    objectName: "scanning"
                    visible: bar.isScanning
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Spinner {
                        anchors.verticalCenter: parent.verticalCenter
                        running: bar.isScanning
                    }
                    ThemedText {
                        anchors.verticalCenter: parent.verticalCenter
                        style: "subheadline"
                        color: Theme.textSecondary
                        text: Texts.text("Scanning…")
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                PressButton {
                    id: recommendButton
                    objectName: "selectRecommended"
                    visible: bar.offersRecommended
                    kind: PressButton.Kind.Secondary
                    text: Texts.text("Select recommended")
                    enabled: Selection.hasRecommendable(bar.items) && !bar.isBusy
                    onClicked: bar.actions.selection = Selection.selectRecommended(bar.items, bar.selectionIds)
                }
                PressButton {
                    id: applyButton
                    objectName: "apply"
                    kind: PressButton.Kind.Primary
                    text: Texts.text("Apply")
                    enabled: bar.selectedCount > 0 && !bar.isBusy && !bar.isScanning
                    helpText: bar.isScanning ? Texts.text("Available when the scan finishes")
                                             : Texts.text("Apply the selected actions")
                    // The view model runs the apply on its own; the click returns at once.
                    onClicked: Qt.callLater(() => bar.actions.apply(bar.items))
                }
            }
        }
        NoteLabel {
            objectName: "backupReminder"
            visible: bar.backupReminder !== ""
            text: bar.backupReminder
            symbol: "clock.arrow.circlepath"
        }
        NoteLabel {
            objectName: "simulatorNote"
            visible: bar.simulatorNote !== ""
            text: bar.simulatorNote
            symbol: "info.circle"
        }
        ApplyStatusView {
            objectName: "applyStatus"
            width: parent.width
            actions: bar.actions
            summaryLine: bar.summaryLine
        }
    }
}
