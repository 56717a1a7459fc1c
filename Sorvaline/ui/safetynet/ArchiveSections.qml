import QtQuick
import Sorvaline

// The archives tab: the complete archives with "Show in Finder" and "Restore", then, when there are
// any, the incomplete ones with "Show in Finder" only and the note that explains them.
Column {
    id: sections
    required property QuarantineViewModel model

    spacing: 0
    // Captions and notes start where the rows' content starts: the row's inset plus its own margin.
    readonly property real leading: 20

    SafetyNetListRow {
        visible: sections.model.archivesLoaded && sections.model.archives.count === 0
        ThemedText {
            objectName: "nothingArchived"
            x: 12
            height: 36
            verticalAlignment: Text.AlignVCenter
            style: "body"
            color: Theme.textSecondary
            text: sections.model.nothingArchived
        }
    }
    Repeater {
        model: sections.model.archives
        delegate: SafetyNetListRow {
            id: archiveRow
            required property string rowId
            required property string title
            required property string dateText
            required property string sizeText
            required property string revealPath
            SafetyNetRow {
                objectName: "archiveRow"
                width: parent.width
                title: archiveRow.title
                dateText: archiveRow.dateText
                sizeText: archiveRow.sizeText
                PressButton {
                    objectName: "showInFinderButton"
                    small: true
                    text: Texts.text("Show in Finder")
                    onClicked: sections.model.showInFileManager(archiveRow.revealPath)
                }
                PressButton {
                    objectName: "restoreArchiveButton"
                    small: true
                    text: Texts.text("Restore")
                    enabled: !sections.model.isWorking
                    onClicked: sections.model.startRestoreArchive(archiveRow.rowId)
                }
            }
        }
    }
    Column {
        id: incomplete
        objectName: "notCompleteSection"
        visible: sections.model.incompleteArchives.count > 0
        width: parent.width
        spacing: 0
        topPadding: 16
        CapsLabel {
            objectName: "notCompleteCaption"
            x: sections.leading
            text: Texts.text("Not complete")
            bottomPadding: 6
        }
        Repeater {
            model: sections.model.incompleteArchives
            delegate: SafetyNetListRow {
                id: incompleteRow
                required property string title
                required property string dateText
                required property string sizeText
                required property string revealPath
                SafetyNetRow {
                    objectName: "incompleteArchiveRow"
                    width: parent.width
                    title: incompleteRow.title
                    dateText: incompleteRow.dateText
                    sizeText: incompleteRow.sizeText
                    PressButton {
                        objectName: "showInFinderButton"
                        small: true
                        text: Texts.text("Show in Finder")
                        onClicked: sections.model.showInFileManager(incompleteRow.revealPath)
                    }
                }
            }
        }
        SectionNote {
            x: sections.leading
            width: parent.width - 2 * sections.leading
            topPadding: 6
            text: sections.model.archiveIncomplete
        }
    }
}
