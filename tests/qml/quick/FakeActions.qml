import QtQuick
import Sorvaline

// The parts of the action view model the selection bar reads and calls, recorded for the tests.
QtObject {
    property var selection: []
    property bool isBusy: false
    property var progress: null
    property var summary: null
    property string preparationError: ""
    property string reminder: ""

    property var appliedCounts: []
    property int preloads: 0
    property int selectionWrites: 0
    onSelectionChanged: ++selectionWrites

    // Like the view model, it takes the selected ones of the listed items.
    function apply(items) {
        appliedCounts = appliedCounts.concat([Selection.count(Selection.selectedItems(items, selection))])
    }
    function preloadBackupStatus(items) { ++preloads }
    function selectionBackupReminder(items) { return reminder }
    function dismissApplyStatus() {
        summary = null
        preparationError = ""
    }
}
