import QtQuick
import Sorvaline

// A bundled symbol, tinted, at a given size in points.
Image {
    id: image

    property string symbol
    property color tint: Theme.text
    property real size: 13
    // Plays one bounce the first time it is shown (the check marks of finished work).
    property bool bounceOnAppear: false

    width: size
    height: size
    source: symbol === "" ? "" : Theme.symbol(symbol, tint)
    sourceSize: Qt.size(Math.ceil(size * Screen.devicePixelRatio), Math.ceil(size * Screen.devicePixelRatio))
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true

    SequentialAnimation {
        id: bounce
        NumberAnimation { target: image; property: "scale"; to: 1.25; duration: 140; easing.type: Easing.OutQuad }
        NumberAnimation { target: image; property: "scale"; to: 1; duration: 260; easing.type: Easing.OutBack }
    }
    Component.onCompleted: {
        if (bounceOnAppear && !Motion.reduceMotion)
            bounce.start()
    }
}
