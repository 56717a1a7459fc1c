import QtQuick
import Sorvaline

// A quiet explanatory sentence, shown as it is given; wraps, never cut.
ThemedText {
    style: "subheadline"
    color: Theme.textSecondary
    wrapMode: Text.Wrap
}
