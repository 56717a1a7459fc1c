import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// The overview page: the restriction banner while Full Disk Access is off, the hero with the disk's
// figures, and the cleanup cards. It owns the freed-space flight from a card to the hero; the
// quarantine it shows is kept current by the application.
//
// Signals: open(int section), a SidebarSection: the Details links and the quarantine box; openAt(int
// section, string itemID): a Details link whose section lists its items among others, at their first row;
// openFullDiskAccessSettings(), the banner's "Open Settings".
Controls.ScrollView {
    id: page

    required property ScanViewModel scan
    required property ActionViewModel actions
    required property bool showsRestriction
    required property QuarantineViewModel quarantine
    signal open(int section)
    signal openAt(int section, string itemID)
    signal openFullDiskAccessSettings()

    property alias model: overview

    // Shown only while the content is taller than the page: this style draws an as-needed bar even
    // when everything fits.
    Controls.ScrollBar.vertical.policy: Controls.ScrollBar.AsNeeded
    Controls.ScrollBar.vertical.visible: contentHeight > availableHeight
    Controls.ScrollBar.vertical.objectName: "overviewScrollBar"
    contentWidth: availableWidth
    background: Rectangle { color: Theme.bg }

    OverviewModel {
        id: overview
        scan: page.scan
        actions: page.actions
        reduceMotion: Motion.reduceMotion
    }

    // The freed label on its way from the card to the hero, over everything else on the page.
    function startFlyer() {
        if (!overview.hasFlight || !overview.flightLanded || Motion.reduceMotion) {
            flyAnimation.stop()
            flyer.visible = false
            heroView.hidesLandedLabel = false
            return
        }
        const card = cardsSection.cardFor(overview.flightKey)
        const from = card?.freedLabelItem
        if (!from) {
            heroView.hidesLandedLabel = false
            return
        }
        const start = from.mapToItem(pageContent, 0, 0)
        flyer.x = start.x
        flyer.y = start.y
        flyer.visible = true
        heroView.hidesLandedLabel = true
        // The hero's row places its label on the next layout pass.
        Qt.callLater(() => {
            const end = heroView.landedLabelItem.mapToItem(pageContent, 0, 0)
            flyX.to = end.x
            flyY.to = end.y
            flyAnimation.restart()
        })
    }
    Connections {
        target: overview
        function onFlightChanged() { page.startFlyer() }
    }

    Item {
        id: pageContent
        width: page.availableWidth
        implicitHeight: column.implicitHeight + 48

        FreedLabel {
            id: flyer
            objectName: "flyer"
            z: 10
            visible: false
            bytes: overview.flightBytes
        }
        ParallelAnimation {
            id: flyAnimation
            NumberAnimation { id: flyX; target: flyer; property: "x"; duration: 600; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve }
            NumberAnimation { id: flyY; target: flyer; property: "y"; duration: 600; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve }
            onFinished: {
                flyer.visible = false
                heroView.hidesLandedLabel = false
            }
        }

        Column {
            id: column
            width: Math.min(page.availableWidth, 1440) - 48
            x: (page.availableWidth - Math.min(page.availableWidth, 1440)) / 2 + 24
            y: 24
            spacing: 20

            RestrictionBanner {
                objectName: "restrictionBanner"
                width: parent.width
                visible: opacity > 0
                height: visible ? implicitHeight : 0
                opacity: page.showsRestriction ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                        easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
                        easing.bezierCurve: Motion.curve
                    }
                }
                text: Texts.text("Full Disk Access is off: some folders could not be counted.")
                symbol: "lock"
                actionTitle: Texts.text("Open Settings")
                action: () => page.openFullDiskAccessSettings()
            }
            OverviewHero {
                id: heroView
                objectName: "hero"
                width: parent.width
                hasResult: overview.hasResult
                systemData: overview.systemData
                hasFree: overview.hasFree
                free: overview.free
                isMeasuring: overview.isMeasuring
                freedNow: overview.freedNow
                accounting: overview.accounting
                footnoteLines: overview.footnoteLines
                showsLandedFlight: overview.hasFlight && overview.flightLanded
                flightBytes: overview.flightBytes
            }
            OverviewCardsSection {
                id: cardsSection
                objectName: "cardsSection"
                width: parent.width
                model: overview
                quarantine: page.quarantine
                onOpen: section => page.open(section)
                onOpenAt: (section, itemID) => page.openAt(section, itemID)
                onShowQuarantine: page.open(overview.quarantineSection)
            }
        }
    }
}
