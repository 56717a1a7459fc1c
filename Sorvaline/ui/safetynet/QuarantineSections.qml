import QtQuick
import Sorvaline

// The quarantine tab: the empty state or the totals, the entries with their days left and "Restore",
// and the entries still partly at their original place, which can be neither restored nor emptied.
Column {
    id: sections
    required property QuarantineViewModel model
    // Every days-left count on the tab is taken at this one instant.
    property date now: new Date()

    spacing: 0
    // Captions and notes start where the rows' content starts: the row's inset plus its own margin.
    readonly property real leading: 20

    SafetyNetListRow {
        visible: sections.model.showsEmptyQuarantine
        ThemedText {
            objectName: "nothingInQuarantine"
            x: 12
            height: 36
            verticalAlignment: Text.AlignVCenter
            style: "body"
            color: Theme.textSecondary
            text: sections.model.nothingInQuarantine
        }
    }
    SafetyNetListRow {
        visible: sections.model.entries.count > 0
        QuarantineTotals {
            objectName: "totals"
            width: parent.width
            model: sections.model
        }
    }
    Column {
        objectName: "itemsSection"
        visible: sections.model.entries.count > 0
        width: parent.width
        topPadding: 8
        CapsLabel {
            objectName: "itemsCaption"
            x: sections.leading
            text: Texts.text("Items")
            bottomPadding: 6
        }
        Repeater {
            model: sections.model.entries
            delegate: SafetyNetListRow {
                id: entryRow
                required property string rowId
                required property string title
                required property date date
                required property string dateText
                required property string sizeText
                required property string note
                required property bool restorable
                SafetyNetRow {
                    objectName: "entryRow"
                    width: parent.width
                    title: entryRow.title
                    dateText: entryRow.dateText
                    sizeText: entryRow.sizeText
                    note: entryRow.note
                    daysLeft: sections.model.daysLeft(entryRow.date, sections.now)
                    PressButton {
                        objectName: "restoreButton"
                        visible: entryRow.restorable
                        small: true
                        text: Texts.text("Restore")
                        enabled: !sections.model.isWorking
                        onClicked: sections.model.startRestore(entryRow.rowId)
                    }
                }
            }
        }
    }
    Column {
        objectName: "partlySection"
        visible: sections.model.incomplete.count > 0
        width: parent.width
        topPadding: 16
        CapsLabel {
            objectName: "partlyCaption"
            x: sections.leading
            text: Texts.text("Partly in quarantine")
            bottomPadding: 6
        }
        Repeater {
            model: sections.model.incomplete
            delegate: SafetyNetListRow {
                id: partRow
                required property string title
                required property string dateText
                required property string sizeText
                required property string note
                SafetyNetRow {
                    objectName: "incompleteRow"
                    width: parent.width
                    title: partRow.title
                    dateText: partRow.dateText
                    sizeText: partRow.sizeText
                    note: partRow.note
                }
            }
        }
        SectionNote {
            x: sections.leading
            width: parent.width - 2 * sections.leading
            topPadding: 6
            text: sections.model.partlyInQuarantine
        }
    }
}
