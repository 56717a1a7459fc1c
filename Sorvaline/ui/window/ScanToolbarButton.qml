import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// The toolbar's one button: "Scan" when idle (enabled only when a scan may start), "Stop" while a scan
// runs (always enabled, so a running scan can always be stopped).
PressButton {
    id: button

    required property bool isScanning
    required property bool isEnabledWhenIdle

    readonly property int switchDuration: Motion.reduceMotion ? Motion.reducedDuration : 240

    enabled: isScanning || isEnabledWhenIdle
    kind: PressButton.Kind.Secondary
    text: isScanning ? Texts.text("Stop") : Texts.text("Scan")
    // The shortcut is the scan command's, in this desktop's key names.
    helpText: isScanning ? Texts.text("Stop the scan") : Texts.text("Scan this Mac (%@)", [Texts.shortcutText("Ctrl+R")])
    leftPadding: 28

    Symbol {
        id: glyph
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        symbol: button.isScanning ? "stop.circle" : "arrow.clockwise"
        size: 13
        tint: Theme.text
        opacity: 1
        SequentialAnimation on opacity {
            running: button.isScanning && !Motion.reduceMotion
            loops: Animation.Infinite
            onRunningChanged: if (!running) glyph.opacity = 1
            NumberAnimation { to: 0.35; duration: 600; easing.type: Easing.InOutQuad }
            NumberAnimation { to: 1; duration: 600; easing.type: Easing.InOutQuad }
        }
    }
    Behavior on implicitWidth {
        NumberAnimation {
            duration: button.switchDuration
            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
            easing.bezierCurve: Motion.curve
        }
    }
}
