import QtQuick
import Sorvaline

// The Apps and AI page: one tool card per AI application's source, with the section's totals, its
// filter bar, the selection bar and the empty states.
//
// Required: section (raw value, "aiApps"), filters (the ItemFilterStore), title, systemImage,
// scan (ScanViewModel), actions (ActionViewModel), focusItemID and focusSerial (the navigator's focus;
// empty id for none). No signals.
ItemsPage {
    id: view
    required property string section
    required property ItemFilterStore filters
    required property ScanViewModel scan
    required property ActionViewModel actions
    required property string focusItemID
    required property real focusSerial

    showsFilters: true
    model: ItemsPageModel {
        section: view.section
        scan: view.scan
        actions: view.actions
        filters: view.filters
        focusItemID: view.focusItemID
        focusSerial: view.focusSerial
    }
}
