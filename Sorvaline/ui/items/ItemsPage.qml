import QtQuick
import QtQuick.Controls
import Sorvaline

// The body both item pages share: optional totals and filter bar, the scrolling tool cards, the
// placeholder over an empty list and the selection bar under a non-empty one.
Rectangle {
    id: page
    property var model
    property string title
    property string systemImage
    property bool showsFilters: false
    // The developer-mode notice replaces the standard sentences when the model asks for it.
    property string developerModeNotice

    color: Theme.bg

    Column {
        id: header
        width: Math.min(page.width, 1440)
        anchors.horizontalCenter: parent.horizontalCenter
        Item {
            objectName: "totals"
            visible: page.showsFilters && page.model.hasTotals
            width: parent.width
            height: visible ? 44 : 0
            Row {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 24
                ThemedText { style: "subheadline"; color: Theme.textSecondary; text: Texts.text("Can be freed") + "  " + ByteText.format(page.model.reclaimable) }
                ThemedText { style: "subheadline"; color: Theme.textSecondary; text: Texts.text("Locked") + "  " + ByteText.format(page.model.locked) }
            }
        }
        ItemFilterBar {
            objectName: "filterBar"
            visible: page.showsFilters && page.model.hasAllTools
            enabled: !page.model.isBusy
            width: parent.width
            height: visible ? implicitHeight : 0
            page: page.model
        }
    }

    Flickable {
        id: list
        objectName: "list"
        anchors.top: header.bottom
        anchors.bottom: selectionBar.visible ? selectionBar.top : parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: cardsContent.height + 40
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ToolCardsContent {
            id: cardsContent
            x: (list.width - width) / 2
            y: 20
            width: Math.min(list.width, 1440) - 40
            page: page.model
        }

        // Centres the row after the open card's rows are laid out, clamped to the list.
        function centre(itemID) {
            const row = cardsContent.rowFor(itemID)
            if (!row)
                return false
            const y = row.mapToItem(list.contentItem, 0, 0).y
            if (row.height <= 0 || list.contentHeight <= list.height && y + row.height > list.height + 1)
                return false
            const target = y + row.height / 2 - list.height / 2
            list.contentY = Math.max(0, Math.min(target, list.contentHeight - list.height))
            return true
        }
    }
    // The open card's rows exist only after the next layout pass: try again for a few frames.
    Timer {
        id: scrollTimer
        property string itemID
        property int attempts: 0
        interval: 16
        repeat: true
        onTriggered: {
            if (list.centre(itemID) || ++attempts > 20)
                stop()
        }
    }
    Connections {
        target: page.model
        function onScrollRequested(itemID) {
            scrollTimer.itemID = itemID
            scrollTimer.attempts = 0
            scrollTimer.restart()
        }
    }

    EmptySectionView {
        objectName: "emptyView"
        visible: page.model.placeholder === "empty" || page.model.placeholder === "developerModeOff"
        anchors.centerIn: list
        title: page.title
        systemImage: page.systemImage
        isScanning: page.model.isScanning
        hasReport: page.model.hasReport
        description: page.model.placeholder === "developerModeOff" ? page.developerModeNotice
                     : isScanning ? Texts.text("Scanning. Items appear when the scan finishes.")
                     : hasReport ? Texts.text("Nothing found here in the last scan.")
                     : Texts.text("Items appear here after a scan.")
    }
    FilteredEmptyView {
        objectName: "filteredEmpty"
        visible: page.model.placeholder === "filtered"
        anchors.centerIn: list
        onCleared: page.model.clearFilters()
    }

    SelectionBar {
        id: selectionBar
        objectName: "selectionBar"
        visible: page.model.hasShownItems
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? implicitHeight : 0
        items: page.model.shownItems
        scan: page.model
        actions: page.model
        offersRecommended: true
        summaryLine: function(summary) { return page.model.summaryLine(summary) }
        simulatorRestartNote: function(selected) { return page.model.simulatorRestartNote(selected) }
    }
}
