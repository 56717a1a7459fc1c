import QtQuick
import Sorvaline

// The selection bar's headline: a sentence, or a label with the selected bytes as a big number.
Item {
    id: view

    // The action view model's SelectionHeadline: isCounted, text, bytes.
    property var headline: null
    readonly property bool counted: headline ? headline.isCounted : false
    readonly property var figure: ByteText.split(ByteText.format(headline ? headline.bytes : 0))

    implicitWidth: counted ? countedRow.implicitWidth : sentence.implicitWidth
    implicitHeight: counted ? countedRow.implicitHeight : sentence.implicitHeight

    ThemedText {
        id: sentence
        objectName: "headlineSentence"
        visible: !view.counted
        anchors.verticalCenter: parent.verticalCenter
        style: "body"
        color: Theme.textSecondary
        text: view.counted || !view.headline ? "" : view.headline.text
    }
    Row {
        id: countedRow
        visible: view.counted
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: label.text + " " + number.Accessible.name
        ThemedText {
            id: label
            objectName: "headlineLabel"
            anchors.baseline: number.baseline
            style: "body"
            color: Theme.textSecondary
            text: view.counted ? view.headline.text : ""
        }
        BigNumber {
            id: number
            objectName: "headlineNumber"
            value: view.figure.value
            unit: view.figure.unit
            size: BigNumber.Size.SM
        }
    }
}
