import QtQuick
import QtQuick.Layouts
import Sorvaline

// The welcome page's panel: the application's icon over a fixed sample of the disk split, a bar of
// four buckets with their legend.
Item {
    id: panel

    // Bucket and share, left to right; not from any scan.
    readonly property var sampleSegments: [
        { bucket: "safe", share: 30 },
        { bucket: "comesBack", share: 24 },
        { bucket: "yourCall", share: 20 },
        { bucket: "needs", share: 26 }
    ]
    readonly property var tones: ({
        needs: Theme.rgba(0x8E8E8E, 1),
        safe: Theme.rgba(0x34C27A, 1),
        comesBack: Theme.rgba(0xE8B23A, 1),
        yourCall: Theme.rgba(0x4A90E2, 1)
    })
    readonly property real barWidth: 220
    function segmentWidth(share) {
        let total = 0
        for (const s of sampleSegments)
            total += s.share
        return (barWidth - 2 * (sampleSegments.length - 1)) * share / total
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 32

        AppIconTile {
            size: 96
            Layout.alignment: Qt.AlignHCenter
        }
        ColumnLayout {
            spacing: 12
            Layout.preferredWidth: panel.barWidth
            Layout.maximumWidth: panel.barWidth

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                OnboardingText {
                    text: Texts.text("System Data")
                    style: "callout"
                    weight: Font.DemiBold
                    wrapMode: Text.NoWrap
                    Layout.alignment: Qt.AlignBaseline
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                OnboardingText {
                    text: Texts.text("item by item")
                    style: "subheadline"
                    color: Theme.textTertiary
                    wrapMode: Text.NoWrap
                    Layout.alignment: Qt.AlignBaseline
                }
            }
            // A capsule 10 high: the outer ends of the first and last segments are round.
            Row {
                objectName: "sampleBar"
                spacing: 2
                height: 10
                Accessible.ignored: true
                Repeater {
                    model: panel.sampleSegments
                    Item {
                        objectName: "segment_" + modelData.bucket
                        width: panel.segmentWidth(modelData.share)
                        height: 10
                        readonly property bool first: index === 0
                        readonly property bool last: index === panel.sampleSegments.length - 1
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.first || parent.last ? 5 : 0
                            color: panel.tones[modelData.bucket]
                        }
                        // Squares off the inner end of a rounded end segment.
                        Rectangle {
                            visible: parent.first !== parent.last
                            x: parent.first ? parent.width / 2 : 0
                            width: parent.width / 2
                            height: parent.height
                            color: panel.tones[modelData.bucket]
                        }
                    }
                }
            }
            RowLayout {
                objectName: "legend"
                spacing: 12
                Layout.fillWidth: true
                Repeater {
                    model: [
                        [{ bucket: "safe", text: "Safe" }, { bucket: "yourCall", text: "Your call" }],
                        [{ bucket: "comesBack", text: "Comes back" }, { bucket: "needs", text: "Needs" }]
                    ]
                    ColumnLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        Repeater {
                            model: modelData
                            RowLayout {
                                spacing: 8
                                Rectangle {
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: panel.tones[modelData.bucket]
                                }
                                OnboardingText {
                                    objectName: "legend_" + modelData.bucket
                                    text: Texts.text(modelData.text)
                                    style: "subheadline"
                                    color: Theme.textSecondary
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
