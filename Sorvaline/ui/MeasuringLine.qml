import QtQuick
import Sorvaline

// "Measuring…" with a spinner, while the first measurement of the disk runs.
Row {
    height: visible ? Math.max(12, implicitHeight) : 0
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.text("Measuring\u2026")
    Spinner { width: 12; height: 12; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
    ThemedText { style: "subheadline"; color: Theme.textSecondary; text: Texts.text("Measuring\u2026") }
}
