import QtQuick
import QtQuick.Controls
import Sorvaline

// The badge of an item whose action skips Quarantine.
SafetyChip {
    id: badge
    kind: SafetyChip.Kind.Irreversible
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: Texts.text("This action does not go through Quarantine and cannot be undone.")
}
