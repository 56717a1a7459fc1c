import QtQuick
import Sorvaline

// Which step of how many: one short bar per step, the current one red, those done darker.
Row {
    id: indicator

    // {index, count}
    property var progress: ({ index: 0, count: 0 })

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.text("Step %lld of %lld", [progress.index + 1, progress.count])

    Repeater {
        model: Math.max(0, indicator.progress.count)
        Rectangle {
            objectName: "mark" + index
            width: 24
            height: 4
            radius: 2
            color: index < indicator.progress.index ? Theme.textTertiary
                 : index === indicator.progress.index ? Theme.accent : Theme.fill
        }
    }
}
