import QtQuick
import Sorvaline

// The System Data page: the big figure and the bar of the disk accounting, then one section per part
// of the layout, and the selection bar while something here can be selected.
// Properties: scan (the scan view model), actions (the action view model), focusItemID and
// focusSerial (the navigator's focus request; empty id for none). Signals: open(int section), sent
// with the quarantine section when the user asks to see the quarantine.
Rectangle {
    id: page
    required property ScanViewModel scan
    required property ActionViewModel actions
    property string focusItemID
    property int focusSerial: 0
    signal open(int section)

    color: Theme.bg

    SystemDataContent {
        id: dataContent
        scan: page.scan
        actions: page.actions
    }

    // A focus request, or a report arriving after one, scrolls to the named row.
    readonly property string focusKey: focusItemID + "|" + focusSerial + "|" + dataContent.reportFinishedAt
    onFocusKeyChanged: Qt.callLater(scrollToFocus)
    Component.onCompleted: Qt.callLater(scrollToFocus)
    function scrollToFocus() {
        following = focusItemID !== ""
        followedOffset = NaN
        follow()
    }
    // Where the named row stands centred, or NaN while the page has no such row.
    function focusOffset() {
        const row = findRow(sectionsColumn, "row:" + focusItemID)
        if (!row)
            return NaN
        const point = row.mapToItem(sectionsColumn, 0, row.height / 2)
        return Math.max(0, Math.min(sectionsColumn.y + point.y - flick.height / 2, flick.contentHeight - flick.height))
    }
    // A page places its rows as their content arrives, however late: the scroll follows the requested row
    // by the moves of the row and of what holds it, and by the changes of the page's height, until the
    // user scrolls or changes the selection.
    property bool following: false
    property Item followedRow: null
    property var followedItems: []
    property real followedOffset: NaN
    function follow() {
        if (!following) {
            watch(null)
            return
        }
        const row = findRow(sectionsColumn, "row:" + focusItemID)
        if (row !== followedRow)
            watch(row)
        const offset = focusOffset()
        if (!isNaN(offset) && offset !== followedOffset) {
            followedOffset = offset
            flick.contentY = offset
        }
    }
    function stopFollowing() {
        following = false
        watch(null)
    }
    function watch(row) {
        for (const item of followedItems) {
            // A row the page let go takes its connections along.
            try {
                item.yChanged.disconnect(page.follow)
                item.heightChanged.disconnect(page.follow)
            } catch (gone) {}
        }
        const items = []
        for (let at = row; at && at !== sectionsColumn; at = at.parent) {
            at.yChanged.connect(page.follow)
            at.heightChanged.connect(page.follow)
            items.push(at)
        }
        followedItems = items
        followedRow = row
    }
    Connections {
        target: page.following ? sectionsColumn : null
        // Rows and sections that come or grow, the requested row among them.
        function onImplicitHeightChanged() { page.follow() }
    }
    Connections {
        target: page.following ? flick : null
        function onHeightChanged() { page.follow() }
        function onMovementStarted() { page.stopFollowing() }
    }
    Connections {
        target: page.following ? page.actions : null
        function onSelectionChanged() { page.stopFollowing() }
    }
    function findRow(node, name) {
        if (node.objectName === name)
            return node
        for (let i = 0; i < node.children.length; ++i) {
            const found = findRow(node.children[i], name)
            if (found)
                return found
        }
        return null
    }

    Flickable {
        id: flick
        objectName: "sectionsFlick"
        anchors.fill: parent
        anchors.bottomMargin: bar.visible ? bar.height : 0
        contentHeight: sectionsColumn.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Behavior on contentY {
            NumberAnimation { duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration; easing.type: Easing.OutQuad }
        }

        Column {
            id: sectionsColumn
            width: Math.min(1440, flick.width) - 40
            x: (flick.width - width) / 2
            y: 20
            spacing: 24

            // The figure and the bar; the measuring line while the first accounting runs.
            Column {
                width: parent.width
                spacing: 12
                Column {
                    objectName: "systemDataFigure"
                    visible: dataContent.hasResult
                    spacing: 4
                    CapsLabel { text: Texts.text("System Data") }
                    BigNumber {
                        size: BigNumber.Size.XL
                        value: ByteText.split(dataContent.systemDataText).value
                        unit: ByteText.split(dataContent.systemDataText).unit
                    }
                }
                BucketBar {
                    visible: dataContent.hasResult
                    width: parent.width
                    barHeight: 12
                    result: dataContent.barResult
                }
                MeasuringLine {
                    objectName: "measuringLine"
                    visible: !dataContent.hasResult && dataContent.isMeasuring
                }
            }

            Repeater {
                model: dataContent.sections
                delegate: Column {
                    id: section
                    required property var modelData
                    objectName: "section:" + modelData.key
                    width: sectionsColumn.width
                    spacing: 8
                    SystemDataSectionHeader {
                        width: parent.width
                        title: section.modelData.title
                        summary: section.modelData.summary
                        hasBytes: section.modelData.hasBytes
                        bytesText: section.modelData.bytesText
                        part: section.modelData.part
                    }
                    // Quarantine: its size and the way there.
                    Item {
                        visible: section.modelData.key === "quarantine"
                        width: parent.width
                        height: visible ? showButton.height : 0
                        ThemedText {
                            x: 4
                            anchors.verticalCenter: parent.verticalCenter
                            style: "mono"
                            text: section.modelData.bytesText
                        }
                        PressButton {
                            id: showButton
                            objectName: "showQuarantineButton"
                            anchors.right: parent.right
                            small: true
                            text: Texts.text("Show Quarantine")
                            onClicked: page.open(dataContent.quarantineSection)
                        }
                    }
                    // What could not be measured: the reasons, and the way to Full Disk Access where
                    // this system has one.
                    Column {
                        visible: section.modelData.key === "notShown"
                        x: 4
                        width: parent.width - 4
                        spacing: 8
                        Repeater {
                            model: section.modelData.reasonTexts
                            delegate: Row {
                                required property string modelData
                                objectName: "reason"
                                spacing: 6
                                Rectangle { width: 4; height: 4; radius: 2; color: Theme.textTertiary; y: 6 }
                                ThemedText {
                                    width: sectionsColumn.width - 20
                                    style: "callout"
                                    color: Theme.textSecondary
                                    wrapMode: Text.Wrap
                                    text: parent.modelData
                                }
                            }
                        }
                    }
                    // What can be cleaned: selectable rows.
                    SystemDataRowsCard {
                        visible: section.modelData.cleanable && section.modelData.items.length > 0
                        width: parent.width
                        rows: section.modelData.cleanable ? section.modelData.items : []
                        focusedItemID: page.focusItemID
                        onToggle: itemID => dataContent.toggle(itemID)
                    }
                    // What the Mac needs: read-only rows, and the user's own files apart.
                    SystemDataRowsCard {
                        visible: section.modelData.key === "needs" && section.modelData.items.length > 0
                        width: parent.width
                        readOnly: true
                        rows: section.modelData.key === "needs" ? section.modelData.items : []
                        focusedItemID: page.focusItemID
                    }
                    Column {
                        visible: section.modelData.inYourFiles.length > 0
                        width: parent.width
                        spacing: 8
                        topPadding: 8
                        Column {
                            spacing: 2
                            CapsLabel { text: Texts.text("In your folders") }
                            ThemedText {
                                style: "subheadline"
                                color: Theme.textTertiary
                                text: Texts.text("Part of your files. Shown for reference and not counted in the bar.")
                            }
                        }
                        // Still selectable where the section's own rows are.
                        SystemDataRowsCard {
                            width: parent.width
                            readOnly: !section.modelData.cleanable
                            rows: section.modelData.inYourFiles
                            focusedItemID: page.focusItemID
                            onToggle: itemID => dataContent.toggle(itemID)
                        }
                    }
                }
            }
        }
    }

    // Nothing to show and nothing being measured.
    EmptySectionView {
        objectName: "emptyView"
        visible: dataContent.sections.length === 0 && !dataContent.isMeasuring
        anchors.centerIn: parent
        title: Texts.text("System Data")
        systemImage: "internaldrive"
        isScanning: dataContent.isScanning
        hasReport: dataContent.hasReport
    }

    SelectionBar {
        id: bar
        objectName: "selectionBar"
        visible: dataContent.selectableCount > 0 || hasApplyStatusHere
        showsSelection: dataContent.selectableCount > 0
        place: "systemData"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 1440)
        items: dataContent.selectableItems
        scan: page.scan
        actions: page.actions
        offersRecommended: false
    }
}
