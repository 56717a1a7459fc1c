import QtQuick
import Sorvaline

// The one thing the selection bar says about applying: the running progress, else why the apply
// did not start, else what the last one did, else nothing.
Item {
    id: statusView

    property ActionViewModel actions: null
    property var summaryLine: function(summary) { return "" }

    readonly property var progress: actions ? actions.progress : null
    readonly property string preparationError: actions ? actions.preparationError : ""
    readonly property var summary: actions ? actions.summary : null
    readonly property string mode: progress ? "progress" : preparationError !== "" ? "error" : summary ? "summary" : ""

    implicitWidth: 320
    implicitHeight: mode === "" || !shown.item ? 0 : shown.item.implicitHeight
    height: implicitHeight
    clip: mode === ""

    // Each form is built when it is shown, so the summary's check mark bounces every time.
    readonly property Item shown: mode === "progress" ? progressForm : mode === "error" ? errorForm : summaryForm

    // Each form enters with a fade and a short drop from the top edge; a fade alone with less motion.
    // The form is picked here from the mode: `shown` may not have followed the mode yet, and an entry
    // cut short must not leave a form faded out.
    onModeChanged: {
        entry.stop()
        for (const form of [progressForm, errorForm, summaryForm]) {
            form.opacity = 1
            form.y = 0
        }
        if (mode === "")
            return
        const form = mode === "progress" ? progressForm : mode === "error" ? errorForm : summaryForm
        fade.target = form
        drop.target = form
        entry.restart()
    }
    ParallelAnimation {
        id: entry
        readonly property int duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
        NumberAnimation {
            id: fade
            property: "opacity"; from: 0; to: 1; duration: entry.duration
            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier; easing.bezierCurve: Motion.curve
        }
        NumberAnimation {
            id: drop
            property: "y"; from: Motion.reduceMotion ? 0 : -8; to: 0; duration: entry.duration
            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier; easing.bezierCurve: Motion.curve
        }
    }

    Loader {
        id: progressForm
        active: statusView.mode === "progress"
        width: statusView.width
        sourceComponent: Column {
            id: progressView
            objectName: "progressView"
            width: statusView.width
            spacing: 4
            readonly property real completed: statusView.progress ? statusView.progress.completed : 0
            readonly property real total: Math.max(statusView.progress ? statusView.progress.total : 0, 1)
            Rectangle {
                objectName: "progressTrack"
                width: parent.width
                height: 4
                radius: 2
                color: Theme.insetStrong
                Rectangle {
                    objectName: "progressFill"
                    width: parent.width * Math.min(1, progressView.completed / progressView.total)
                    height: parent.height
                    radius: 2
                    color: Theme.accent
                    Behavior on width {
                        NumberAnimation {
                            duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier; easing.bezierCurve: Motion.curve
                        }
                    }
                }
            }
            ThemedText {
                objectName: "progressLine"
                width: parent.width
                style: "subheadline"
                color: Theme.textSecondary
                maximumLineCount: 1
                elide: Text.ElideRight
                text: statusView.progress ? Texts.text("Applying %lld of %lld: %@",
                    [statusView.progress.completed + 1, statusView.progress.total, statusView.progress.currentTitle]) : ""
            }
        }
    }
    Loader {
        id: errorForm
        active: statusView.mode === "error"
        width: statusView.width
        sourceComponent: RestrictionBanner {
            objectName: "errorBanner"
            width: statusView.width
            text: statusView.preparationError ?? ""
            symbol: "info.circle"
            actionTitle: "OK"
            action: function() { statusView.actions.dismissApplyStatus() }
        }
    }
    Loader {
        id: summaryForm
        active: statusView.mode === "summary"
        width: statusView.width
        sourceComponent: SummaryBanner {
            objectName: "summaryBanner"
            width: statusView.width
            summary: statusView.summary ?? ({})
            line: statusView.summary ? statusView.summaryLine(statusView.summary) : ""
            onDismissed: statusView.actions.dismissApplyStatus()
        }
    }
}
