import QtQuick
import Sorvaline

// Every component of the design system on one page, for the screenshots.
Rectangle {
    id: page
    width: 720
    height: column.implicitHeight + 40
    color: Theme.bg

    Column {
        id: column
        x: 20
        y: 20
        width: page.width - 40
        spacing: 16

        CapsLabel { text: "Design system" }
        Row {
            spacing: 16
            Repeater {
                model: ["largeTitle", "title1", "title2", "title3", "headline", "body"]
                ThemedText { style: modelData; text: modelData }
            }
        }
        Row {
            spacing: 16
            Repeater {
                model: ["callout", "subheadline", "footnote", "mono", "monoSm", "caps"]
                ThemedText { style: modelData; text: modelData + " 0123456789"; color: Theme.textSecondary }
            }
        }
        Row {
            spacing: 12
            PressButton { kind: PressButton.Kind.Primary; text: "Apply" }
            PressButton { kind: PressButton.Kind.Primary; text: "Disabled"; enabled: false }
            PressButton { kind: PressButton.Kind.Secondary; text: "Select recommended" }
            PressButton { kind: PressButton.Kind.Secondary; text: "Done"; small: true }
            PressButton { kind: PressButton.Kind.Primary; text: "Small"; small: true }
        }
        Row {
            spacing: 8
            SafetyChip { kind: SafetyChip.Kind.Safe }
            SafetyChip { kind: SafetyChip.Kind.Caution }
            SafetyChip { kind: SafetyChip.Kind.Locked }
            SafetyChip { kind: SafetyChip.Kind.Irreversible }
            NeutralChip { text: "12 items"; symbol: "clock.arrow.circlepath" }
        }
        Row {
            spacing: 8
            BucketTag { part: "safe" }
            BucketTag { part: "comesBack" }
            BucketTag { part: "yourCall" }
            BucketTag { part: "inUse" }
            BucketTag { part: "needs" }
            TrashLid { lidDegrees: 0 }
            TrashLid { lidDegrees: 30; tint: Theme.accent }
        }
        Row {
            spacing: 24
            BigNumber { value: "12.3"; unit: "GB"; size: BigNumber.Size.LG }
            BigNumber { value: "512"; unit: "MB"; size: BigNumber.Size.MD }
            BigNumber { value: "7"; unit: ""; size: BigNumber.Size.SM }
        }
        ThemedCard {
            width: parent.width
            padding: 16
            Column {
                spacing: 10
                width: parent.width
                CapsLabel { text: "Disk" }
                BigNumber { value: "240.5"; unit: "GB"; size: BigNumber.Size.XL }
                BucketBar {
                    width: parent.width
                    barHeight: 10
                    result: ({ buckets: { needs: 60e9, safe: 20e9, comesBack: 12e9, yourCall: 30e9, notShown: 25e9 }, quarantine: 8e9 })
                }
                BucketLegend {
                    width: parent.width
                    result: ({ buckets: { needs: 60e9, safe: 20e9, comesBack: 12e9, yourCall: 30e9, notShown: 25e9 }, quarantine: 8e9 })
                }
            }
        }
        ThemedCard {
            width: parent.width
            hero: true
            padding: 20
            Column {
                spacing: 6
                CapsLabel { text: "Hero card" }
                ThemedText { style: "title2"; text: "A hero card glows from its top-leading corner." }
            }
        }
        RestrictionBanner {
            width: parent.width
            text: "Full Disk Access is off: some folders could not be counted."
            symbol: "lock"
            actionTitle: "Open Settings"
            action: function() {}
        }
        RestrictionBanner {
            width: parent.width
            text: "A note without a button, long enough to wrap onto a second line so that the symbol stays centred against the whole block of text."
            symbol: "info.circle"
        }
    }
}
