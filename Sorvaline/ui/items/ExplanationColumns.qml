import QtQuick
import QtQuick.Layouts
import Sorvaline

// An item's explanation in two or three equal columns on an inset panel.
Rectangle {
    id: panel
    property var item: ({})
    readonly property var columns: {
        const list = [[Texts.text("What it is"), item.what ?? ""], [Texts.text("If you remove it"), item.ifRemoved ?? ""]]
        if (item.hasHowToRegain)
            list.push([Texts.text("How to get it back"), item.howToRegain])
        return list
    }
    radius: 8
    color: Theme.inset
    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        x: 12
        y: 12
        width: panel.width - 24
        spacing: 16
        Repeater {
            model: panel.columns
            ColumnLayout {
                objectName: "explanationColumn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 4
                ThemedText {
                    style: "subheadline"
                    color: Theme.textTertiary
                    text: modelData[0]
                }
                ThemedText {
                    Layout.fillWidth: true
                    style: "callout"
                    wrapMode: Text.Wrap
                    text: modelData[1]
                }
            }
        }
    }
}
