import QtQuick
import Sorvaline

// The sunken rounded box behind the mail fallback sheet's address and diagnostics.
Rectangle {
    radius: 8
    color: Theme.inset
    border.width: 1
    border.color: Theme.border
}
