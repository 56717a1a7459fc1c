import QtQuick
import Sorvaline

// What an apply did: the freed bytes, how many items were not changed, which removals the deletion
// log missed, and a button that puts it away.
Item {
    id: banner

    // {quarantined, archived, deleted, failed, notLogged: [titles], notes: [{title, sentence}]}
    property var summary: ({})
    // The one-line text of the summary's byte counts.
    property string line
    signal dismissed()

    readonly property int failed: summary.failed ?? 0
    readonly property var notLogged: summary.notLogged ?? []
    // Outcomes no row shows: the row went with a rescan, or the item changed without taking effect.
    readonly property var notes: summary.notes ?? []

    implicitWidth: 320
    implicitHeight: Math.max(lines.implicitHeight, doneButton.implicitHeight) + 20
    Accessible.role: Accessible.StaticText
    Accessible.name: line

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.inset
    }
    Symbol {
        id: check
        x: 10
        y: 10 + 1
        symbol: "checkmark.circle"
        tint: Theme.textSecondary
        size: 13
        bounceOnAppear: true
    }
    Column {
        id: lines
        anchors.left: check.right
        anchors.leftMargin: 10
        anchors.right: doneButton.left
        anchors.rightMargin: 10
        y: 10
        spacing: 2
        ThemedText {
            objectName: "summaryLine"
            width: parent.width
            style: "callout"
            text: banner.line
            wrapMode: Text.Wrap
        }
        ThemedText {
            objectName: "failedLine"
            visible: banner.failed >= 1
            width: parent.width
            style: "callout"
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            text: visible ? Texts.text("%lld items not changed. The reason is shown under each one.", [banner.failed]) : ""
        }
        Repeater {
            model: banner.notes
            ThemedText {
                objectName: "noteLine"
                required property var modelData
                width: lines.width
                style: "callout"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                text: Texts.text("%@: %@", [modelData.title, modelData.sentence])
            }
        }
        Repeater {
            model: banner.notLogged
            ThemedText {
                objectName: "notLoggedLine"
                required property string modelData
                width: lines.width
                style: "callout"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                text: Texts.text("%@: %@", [modelData, Texts.text("Not recorded in the deletion log.")])
            }
        }
    }
    PressButton {
        id: doneButton
        objectName: "doneButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        kind: PressButton.Kind.Secondary
        small: true
        text: Texts.text("Done")
        onClicked: banner.dismissed()
    }
}
