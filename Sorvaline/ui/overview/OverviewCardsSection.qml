import QtQuick
import Sorvaline

// Below the hero: the cards of the last scan with the quarantine box after them; a small spinner
// while the first scan runs; nothing before it.
Item {
    id: section

    property OverviewModel model: null
    property QuarantineViewModel quarantine: null
    signal open(int section)
    // A section opened at an item's row.
    signal openAt(int section, string itemID)
    signal showQuarantine()

    readonly property bool showsGrid: model !== null && model.hasReport
    readonly property bool showsSpinner: model !== null && !model.hasReport && model.isScanning

    function cardFor(key) { return showsGrid ? grid.cardFor(key) : null }

    implicitHeight: showsGrid ? grid.implicitHeight : showsSpinner ? spinner.height : 0

    Spinner {
        id: spinner
        objectName: "scanSpinner"
        visible: section.showsSpinner
        running: visible
        width: 16
        height: 16
    }
    CleanCardsGrid {
        id: grid
        objectName: "cardsGrid"
        visible: section.showsGrid
        width: section.width
        model: section.showsGrid ? section.model.cards : null
        hasFlight: section.model?.hasFlight ?? false
        flightKey: section.model?.flightKey ?? ""
        flightBytes: section.model?.flightBytes ?? 0
        flightLanded: section.model?.flightLanded ?? false
        showsTrailing: (section.quarantine?.entryCount ?? 0) > 0
        trailing: QuarantineSummaryBox {
            objectName: "quarantineBox"
            inQuarantine: section.quarantine?.inQuarantineText ?? ""
            freesIfEmptied: section.quarantine?.freesIfEmptiedText ?? ""
            bytes: section.quarantine?.quarantinedBytes ?? 0
            onShow: section.showQuarantine()
        }
        onTrash: key => section.model.trash(key)
        onConfirm: (key, plan) => section.model.confirm(key, plan)
        onCancel: key => section.model.cancel(key)
        onUndo: key => section.model.undo(key)
        onDetails: (s, itemID) => itemID !== "" ? section.openAt(s, itemID) : section.open(s)
    }
}
