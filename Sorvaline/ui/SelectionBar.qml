import QtQuick
import Sorvaline

// The strip under a page's item list: how many of the listed items are selected and what they free,
// "Select recommended" where the page offers it, "Apply", the notes that belong to the selection,
// and what the running or last apply did. It keeps nothing itself: the action view model answers
// every question about the selection among the listed items, and every button calls it.
//
// `items` is the page's ScanItemList, handed as it is to each of the action view model's calls.
Item {
    id: bar

    property var items
    property ScanViewModel scan: null
    property ActionViewModel actions: null
    property bool offersRecommended: false
    // The page the bar sits on (a section's raw name): an apply started here shows its status here.
    property string place: ""
    // The count and the buttons, shown while the page lists something to select.
    property bool showsSelection: true
    // The line of an apply summary's byte counts; the action view model's unless the page words it.
    property var summaryLine: function(summary) { return actions ? actions.summaryLine(summary) : "" }

    // Asked again whenever the listed items, the selection or the backup status change.
    readonly property var answers: actions && actions.selectionRevision >= 0 ? actions.selectionSummary(items) : null
    readonly property int selectedCount: answers ? answers.count : 0
    readonly property real selectedBytes: answers ? answers.bytes : 0
    readonly property bool isScanning: scan ? scan.isScanning : false
    readonly property bool isBusy: actions ? actions.isBusy : false
    readonly property string backupReminder: answers ? answers.backupReminder : ""
    readonly property string simulatorNote: answers ? answers.simulatorNote : ""
    // What an apply started from this page has to say, which stays when the page has nothing left to list.
    readonly property bool hasApplyStatusHere: actions !== null && place !== "" && actions.applyPlace === place
        && (!!actions.progress || actions.preparationError !== "" || !!actions.summary)

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 24

    // Loads the backup status once the selection is large enough; again whenever its size changes.
    // Later, not inside the change: a status at hand changes the answers being worked out.
    onSelectedBytesChanged: Qt.callLater(preloadBackup)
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
            objectName: "selectionRow"
            visible: bar.showsSelection
            width: parent.width
            height: Math.max(headline.implicitHeight, applyButton.implicitHeight)

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                SelectionHeadlineView {
                    id: headline
                    objectName: "headline"
                    anchors.verticalCenter: parent.verticalCenter
                    headline: bar.answers ? bar.answers.headline : null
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
                    // The bar acts on the list, as a toolbar does: a click leaves the keys in the list, on the row
                    // the user was at, where they come back after the apply or its sheet.
                    focusPolicy: Qt.TabFocus
                    visible: bar.offersRecommended
                    kind: PressButton.Kind.Secondary
                    text: Texts.text("Select recommended")
                    enabled: bar.answers !== null && bar.answers.hasRecommendable && !bar.isBusy
                    onClicked: bar.actions.selectRecommended(bar.items)
                }
                PressButton {
                    id: applyButton
                    objectName: "apply"
                    focusPolicy: Qt.TabFocus
                    kind: PressButton.Kind.Primary
                    text: Texts.text("Apply")
                    enabled: bar.selectedCount > 0 && !bar.isBusy && !bar.isScanning
                    helpText: bar.isScanning ? Texts.text("Available when the scan finishes")
                                             : Texts.text("Apply the selected actions")
                    // The view model runs the apply on its own; the click returns at once.
                    onClicked: Qt.callLater(() => bar.actions.applyFrom(bar.place, bar.items))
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
