import QtQuick
import Sorvaline

// The message of a page with nothing to list: it says whether a scan runs or has found nothing.
// `description` replaces the three standard sentences (the developer-mode notice).
Column {
    id: view
    property string title
    property string systemImage
    property bool isScanning: false
    property bool hasReport: false
    property string description: isScanning ? Texts.text("Scanning. Items appear when the scan finishes.")
                                 : hasReport ? Texts.text("Nothing found here in the last scan.")
                                 : Texts.text("Items appear here after a scan.")
    spacing: 8
    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: view.systemImage
        size: 32
        tint: Theme.textSecondary
    }
    ThemedText {
        anchors.horizontalCenter: parent.horizontalCenter
        style: "title3"
        font.weight: Font.DemiBold
        text: view.title
    }
    ThemedText {
        objectName: "description"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, 420)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        style: "callout"
        color: Theme.textSecondary
        text: view.description
    }
}
