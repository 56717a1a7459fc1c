import QtQuick
import Sorvaline

// The explanatory footer under a section of the safety-net page; it wraps, never cuts.
ThemedText {
    style: "subheadline"
    color: Theme.textSecondary
    wrapMode: Text.Wrap
}
