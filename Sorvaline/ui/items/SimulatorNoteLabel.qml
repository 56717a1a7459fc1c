import QtQuick
import Sorvaline

// A note with an information symbol that wraps within its width.
Row {
    id: label
    property string text
    spacing: 6
    Symbol {
        symbol: "info.circle"
        size: 12
        tint: Theme.textSecondary
        y: 1
    }
    ThemedText {
        width: label.width - 18
        style: "subheadline"
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        text: label.text
    }
}
