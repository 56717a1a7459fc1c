import QtQuick
import Sorvaline

// The overview's cards in one to three columns, followed by one trailing view in the next free cell.
// A card that is lifted, confirming or cleaning draws above its neighbours.
ExpandingCardGrid {
    id: cardsGrid

    // The overview's freed-space flight, handed to every card.
    property bool hasFlight: false
    property string flightKey
    property real flightBytes: 0
    property bool flightLanded: false

    signal trash(string key)
    signal confirm(string key, var plan)
    signal cancel(string key)
    signal undo(string key)
    signal details(int section, string itemID)

    spacing: 16
    card: CleanCard {
        readonly property string elementId: model.cardKey
        readonly property bool raisedCard: model.raised
        objectName: "card:" + model.cardKey
        content: model.content
        phase: model.phase
        reminder: model.reminder
        accessibleLabel: model.accessibleLabel
        offersDetails: true
        hasFlight: cardsGrid.hasFlight
        flightKey: cardsGrid.flightKey
        flightBytes: cardsGrid.flightBytes
        flightLanded: cardsGrid.flightLanded
        onTrash: key => cardsGrid.trash(key)
        onConfirm: (key, plan) => cardsGrid.confirm(key, plan)
        onCancel: key => cardsGrid.cancel(key)
        onUndo: key => cardsGrid.undo(key)
        onDetails: (section, itemID) => cardsGrid.details(section, itemID)
    }
}
