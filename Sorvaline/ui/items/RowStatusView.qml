import QtQuick
import Sorvaline

// An item's apply state: waiting, working, done (with an optional note) or failed.
Column {
    id: view
    property var status: ({})
    readonly property string kind: status ? (status.kind ?? "") : ""
    readonly property string symbolName: {
        if (kind === "waiting")
            return "clock"
        return kind === "done" ? "checkmark.circle" : "info.circle"
    }
    spacing: 2

    Row {
        spacing: 6
        visible: view.kind !== ""
        Spinner {
            visible: view.kind === "running"
            running: visible
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: view.kind !== "running"
            anchors.verticalCenter: parent.verticalCenter
            symbol: view.symbolName
            tint: view.kind === "done" ? Theme.text : Theme.textSecondary
            size: 12
            bounceOnAppear: view.kind === "done"
        }
        ThemedText {
            objectName: "statusText"
            style: "subheadline"
            width: Math.min(implicitWidth, Math.max(80, view.width - 20))
            wrapMode: Text.Wrap
            color: view.kind === "done" ? Theme.text : Theme.textSecondary
            text: view.kind === "waiting" ? Texts.text("Waiting")
                : view.kind === "running" ? Texts.text("Working…") : (view.status.message ?? "")
        }
    }
    ThemedText {
        visible: view.kind === "done" && (view.status.note ?? "") !== ""
        style: "subheadline"
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        width: view.width
        text: view.status.note ?? ""
    }
}
