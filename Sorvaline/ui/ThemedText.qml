import QtQuick
import Sorvaline

// Text in one of the type scale's styles. Plain text only: titles and paths come from disk.
Text {
    property string style: "body"

    font: Theme.font(style)
    color: Theme.text
    textFormat: Text.PlainText
}
