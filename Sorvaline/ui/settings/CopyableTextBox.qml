import QtQuick
import Sorvaline

// A read-only, selectable text on a rounded fill with a "Copy" button beside it. The box shows at
// most `lineLimit` lines (0: all); the copy always takes the whole text.
Item {
    id: box

    property string text
    property int lineLimit: 0
    readonly property alias feedback: copyFeedback
    readonly property alias copyButton: button

    width: parent ? parent.width : 0
    implicitHeight: Math.max(fill.height, button.height)

    CopyFeedback { id: copyFeedback }

    Rectangle {
        id: fill
        objectName: "copyBoxFill"
        width: box.width - button.width - 12
        height: shown.height + 16
        radius: 8
        color: copyFeedback.flashing ? Theme.accentWash : Theme.fill
        Behavior on color {
            ColorAnimation {
                duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.BezierSpline
                easing.bezierCurve: Motion.curve
            }
        }
        // Selectable like a field, but never editable; a plain Text would not select.
        SelectableText {
            id: shown
            objectName: "copyBoxText"
            x: 12
            y: 8
            width: parent.width - 24
            height: box.lineLimit > 0 ? Math.min(contentHeight, fontMetrics.lineSpacing * box.lineLimit) : contentHeight
            clip: true
            // The layout alone would break after any "/" of a quoted path: the lines are chosen between
            // the command's words, and only a word wider than the box breaks further, on lines that keep
            // its indent. The layout's own breaking is left for what a measure missed.
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            font: Theme.font("monoSm")
            color: Theme.text
            text: SettingsTexts.wrappedCommand(box.text, font, width)
            // The shown text has line breaks where the command has spaces or a word too wide, and an
            // indented line keeps its indent after them: a copy of the selection, and the desktop's
            // primary selection, take the command's own characters.
            readonly property string selectedCommand: SettingsTexts.commandBetween(box.text, font, width, selectionStart, selectionEnd)
            function keepCommandInSelection() {
                if (selectedCommand !== "" && selectedCommand !== getText(selectionStart, selectionEnd))
                    SettingsTexts.putInSelection(selectedCommand)
            }
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Copy) && selectedCommand !== "") {
                    SettingsTexts.copyToClipboard(selectedCommand)
                    event.accepted = true
                }
            }
            // The edit fills the primary selection itself as a selection ends; this runs after it.
            onSelectedTextChanged: Qt.callLater(keepCommandInSelection)
            PointHandler {
                onActiveChanged: if (!active) Qt.callLater(shown.keepCommandInSelection)
            }
        }
        FontMetrics { id: fontMetrics; font: Theme.font("monoSm") }
        FocusRing { control: shown; controlRadius: fill.radius }
    }
    PressButton {
        id: button
        objectName: "copyButton"
        x: box.width - width
        y: fill.y + 4
        kind: PressButton.Kind.Secondary
        text: copyFeedback.copied ? Texts.text("Copied") : Texts.text("Copy")
        onClicked: copyFeedback.copy(box.text)
    }
}
