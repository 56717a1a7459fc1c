import QtQuick
import Sorvaline

// Cards in rows of one to three equal columns (at least 280 points each, as the width allows), the
// open card's panel directly below the row that holds it, and an optional trailing view in the next
// free cell. Each card keeps its delegate while its element stays in the model, whatever the column
// count; raised cards draw above their neighbours. Every card delegate names its element in
// `elementId`.
Item {
    id: grid

    property alias model: cards.model
    property Component card
    property Component panel
    property Component trailing
    property bool showsTrailing: trailing !== null
    // The element whose panel is open, and the elements drawn above the rest.
    property string expanded
    property var raised: []
    property real spacing: 16

    readonly property int columns: CardLook.columnCount(width, spacing)
    readonly property real cardWidth: Math.max(0, (width - (columns - 1) * spacing) / columns)
    readonly property int count: cards.count

    implicitHeight: laidOutHeight
    property real laidOutHeight: 0

    function scheduleLayout() { Qt.callLater(grid.layout) }

    // The card delegate of an element, if it is shown.
    function cardFor(elementId) {
        for (let i = 0; i < cards.count; ++i) {
            const item = cards.itemAt(i)
            if (item && item.elementId === elementId)
                return item
        }
        return null
    }

    function layout() {
        const n = cards.count
        const items = []
        for (let i = 0; i < n; ++i) {
            const item = cards.itemAt(i)
            if (item)
                items.push(item)
        }
        const cells = items.slice()
        const tail = trailingLoader.item && grid.showsTrailing ? trailingLoader.item : null
        if (tail && tail.implicitHeight > 0)
            cells.push(tail)
        let y = 0
        let panelPlaced = false
        // Tab follows the reading order: cell by cell, and an open panel after the last card of its
        // row, where it is drawn.
        const tabOrder = []
        for (let start = 0; start < cells.length; start += columns) {
            const row = cells.slice(start, start + columns)
            let rowHeight = 0
            let raisedRow = false
            for (let c = 0; c < row.length; ++c) {
                const item = row[c]
                item.x = c * (cardWidth + spacing)
                item.y = y
                item.width = cardWidth
                rowHeight = Math.max(rowHeight, item.implicitHeight)
                const isRaised = item.raisedCard === true
                    || (item.elementId !== undefined && grid.raised.indexOf(item.elementId) >= 0)
                item.z = isRaised ? 2 : 0
                raisedRow = raisedRow || isRaised
            }
            // Bound rather than copied: rows that arrive later grow the card in the same frame,
            // before this layout runs again to move the rows below.
            for (const item of row) {
                item.height = Qt.binding(() => item.implicitHeight)
                tabOrder.push(item === tail ? trailingLoader : item)
            }
            y += rowHeight
            const holdsPanel = grid.expanded !== "" && row.some(item => item.elementId === grid.expanded)
            if (holdsPanel && panelLoader.item)
                tabOrder.push(panelLoader)
            if (holdsPanel && panelLoader.item) {
                panelLoader.y = y + spacing
                panelLoader.width = grid.width
                y += spacing + panelLoader.item.implicitHeight
                panelPlaced = true
            }
            if (start + columns < cells.length)
                y += spacing
        }
        panelLoader.visible = panelPlaced
        laidOutHeight = y
        TabOrder.arrange(tabOrder)
    }

    onWidthChanged: scheduleLayout()
    onColumnsChanged: scheduleLayout()
    onExpandedChanged: scheduleLayout()
    onRaisedChanged: scheduleLayout()
    onShowsTrailingChanged: scheduleLayout()

    Repeater {
        id: cards
        delegate: grid.card
        onItemAdded: (index, item) => {
            item.implicitHeightChanged.connect(grid.scheduleLayout)
            grid.scheduleLayout()
        }
        onItemRemoved: grid.scheduleLayout()
    }
    Loader {
        id: panelLoader
        objectName: "panel"
        // Drawn above the plain cards around it, wherever Tab's order puts it among them, and below
        // a raised one.
        z: 1
        active: grid.expanded !== "" && grid.panel !== null
        sourceComponent: grid.panel
        visible: false
        onLoaded: {
            item.implicitHeightChanged.connect(grid.scheduleLayout)
            grid.scheduleLayout()
        }
    }
    Loader {
        id: trailingLoader
        objectName: "trailing"
        active: grid.trailing !== null
        visible: grid.showsTrailing
        sourceComponent: grid.trailing
        onLoaded: {
            item.implicitHeightChanged.connect(grid.scheduleLayout)
            grid.scheduleLayout()
        }
    }
    ItemModelChanges {
        model: grid.model
        onChanged: grid.scheduleLayout()
    }
}
