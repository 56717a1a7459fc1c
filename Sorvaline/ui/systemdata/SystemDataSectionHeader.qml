import QtQuick
import Sorvaline

// A System Data section's title line (swatch, title, size) and its summary.
Column {
    property string title
    property string summary
    property bool hasBytes: false
    property string bytesText
    // A bucket's raw value or "quarantine"; empty for none.
    property string part

    spacing: 2
    Accessible.role: Accessible.Heading
    Accessible.name: title
    Row {
        spacing: 8
        BucketSwatch {
            objectName: "headerSwatch"
            visible: parent.parent.part !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 2
            part: parent.parent.part
        }
        ThemedText {
            objectName: "headerTitle"
            style: "headline"
            text: parent.parent.title
        }
        ThemedText {
            objectName: "headerBytes"
            visible: parent.parent.hasBytes
            style: "headline"
            color: Theme.textSecondary
            text: parent.parent.bytesText
        }
    }
    ThemedText {
        width: parent.width
        style: "subheadline"
        color: Theme.textTertiary
        wrapMode: Text.Wrap
        text: parent.summary
    }
}
