import QtQuick
import Sorvaline

// A small uppercase caption above a group.
ThemedText {
    style: "caps"
    color: Theme.textTertiary
    maximumLineCount: 1
    elide: Text.ElideRight
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
