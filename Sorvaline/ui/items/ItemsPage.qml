import QtQuick
import QtQuick.Controls
import Sorvaline

// The body both item pages share: optional totals and filter bar, the scrolling tool cards, the
// placeholder over an empty list and the selection bar under a non-empty one.
Rectangle {
    id: page
    property ItemsPageModel model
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
        SectionTotalsHeader {
            objectName: "totals"
            visible: page.showsFilters && page.model.hasTotals
            width: parent.width
            height: visible ? implicitHeight : 0
            totals: ({ reclaimable: page.model.reclaimable, locked: page.model.locked })
        }
        ItemFilterBar {
            objectName: "filterBar"
            visible: page.showsFilters && page.model.hasAllTools
            enabled: !page.model.isBusy
            width: parent.width
            height: visible ? implicitHeight : 0
            page: page.model
        }
        Item {
            visible: page.model.sourceNotes.length > 0
            width: parent.width
            height: visible ? sourceNotes.implicitHeight + 20 : 0
            SourceNotes {
                id: sourceNotes
                objectName: "sourceNotes"
                x: 20
                y: 20
                width: parent.width - 40
                notes: page.model.sourceNotes
            }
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
            objectName: "toolCards"
            x: (list.width - width) / 2
            y: 20
            width: Math.min(list.width, 1440) - 40
            page: page.model
        }

        // Where the list must stand for the row to sit in its middle, clamped to the content;
        // NaN while the row is not laid out.
        function centredOffset(itemID) {
            const row = cardsContent.rowFor(itemID)
            if (!row || !row.visible || row.height <= 0)
                return NaN
            const y = row.mapToItem(list.contentItem, 0, 0).y
            const target = y + row.height / 2 - list.height / 2
            return Math.max(0, Math.min(target, list.contentHeight - list.height))
        }
    }
    // The open card's panel and its rows settle over a few layout passes after the card opens, so
    // the offset is taken again each frame until two frames in a row agree.
    Timer {
        id: scrollTimer
        property string itemID
        property int attempts: 0
        property real lastOffset: NaN
        interval: 16
        repeat: true
        function begin(id) {
            itemID = id
            attempts = 0
            lastOffset = NaN
            restart()
        }
        onTriggered: {
            const offset = list.centredOffset(itemID)
            if (!isNaN(offset) && offset !== lastOffset) {
                scrollAnimation.to = offset
                scrollAnimation.restart()
            }
            const settled = !isNaN(offset) && offset === lastOffset
            lastOffset = offset
            if (settled || ++attempts > 60)
                stop()
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.springDuration
        easing.type: Easing.OutCubic
    }
    Connections {
        target: page.model
        function onScrollRequested(itemID) { scrollTimer.begin(itemID) }
    }
    // A request that was pending when the page was built was honoured before the connection above
    // existed: its card is already open, so only the scroll is left to do.
    Component.onCompleted: {
        if (page.model && page.model.focusItemID !== "" && page.model.expanded !== "")
            scrollTimer.begin(page.model.focusItemID)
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
        visible: page.model.hasShownItems || hasApplyStatusHere
        showsSelection: page.model.hasShownItems
        place: page.model.section
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? implicitHeight : 0
        items: page.model.shownItems
        scan: page.model.scan
        actions: page.model.actions
        offersRecommended: true
        summaryLine: function(summary) { return page.model.summaryLine(summary) }
    }
}
