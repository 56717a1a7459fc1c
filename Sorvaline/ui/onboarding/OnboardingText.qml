import QtQuick
import Sorvaline

// A text of the type scale with an optional weight of its own; wraps by default. Plain text only.
Text {
    property string style: "body"
    property int weight: -1

    readonly property var styleSpec: Theme.textStyles[style] ?? Theme.textStyles.body

    font: Qt.font({
        family: styleSpec[2] ? Theme.monoFontFamily : Theme.fontFamily,
        pixelSize: styleSpec[0],
        weight: weight >= 0 ? weight : styleSpec[1],
        letterSpacing: styleSpec[0] * styleSpec[3],
        capitalization: styleSpec[4] ? Font.AllUppercase : Font.MixedCase
    })
    color: Theme.text
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
}
