import QtQuick
import Sorvaline

// The Developer tools page: one tool card per developer source with items, the selection bar, and
// the developer-mode notice or the empty-section message when nothing is listed. No filter bar and
// no totals: it always shows the whole list.
//
// Required: scan (ScanViewModel), actions (ActionViewModel), focusItemID and focusSerial (the
// navigator's focus; empty id for none). No signals.
ItemsPage {
    id: view
    required property ScanViewModel scan
    required property ActionViewModel actions
    required property string focusItemID
    required property real focusSerial

    title: Texts.text("Developer tools")
    systemImage: "terminal"
    developerModeNotice: Texts.text("Developer mode is off. Turn it on in Settings to include these tools in the next scan.")
    model: ItemsPageModel {
        section: "developerAgents"
        scan: view.scan
        actions: view.actions
        focusItemID: view.focusItemID
        focusSerial: view.focusSerial
    }
}
