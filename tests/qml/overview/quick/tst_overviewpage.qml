import QtQuick
import QtTest
import QtQuick.Controls as Controls
import Sorvaline

Item {
    id: root
    width: 1000
    height: 900

    Screenshot { id: shot }

    Component {
        id: pageComponent
        OverviewView {
            width: root.width
            height: root.height
            scan: pageFixture.scan
            actions: pageFixture.actions
            quarantine: pageFixture.quarantine
            showsRestriction: false
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "OverviewView"
        when: windowShown

        function init() {
            Motion.reduceMotion = false
            Appearance.schemeOverride = Appearance.Light
            root.width = 1000
        }
        function cleanup() { pageFixture.stop() }
        function cleanupTestCase() { Appearance.schemeOverride = Appearance.FollowDesktop }

        function find(item, name) { return findChild(item, name) }
        function snap(name) {
            for (const dark of [false, true]) {
                Appearance.schemeOverride = dark ? Appearance.Dark : Appearance.Light
                wait(450)
                shot.save(root, "page-" + name + "-" + (dark ? "dark" : "light"))
                tryVerify(() => shot.saved)
            }
            Appearance.schemeOverride = Appearance.Light
        }
        function cardsOf(page) {
            const grid = find(page, "cardsGrid")
            const found = []
            for (const key of ["group:appCaches", "group:logs"]) {
                const card = find(grid, "card:" + key)
                if (card)
                    found.push(card)
            }
            return found
        }

        function test_before_any_scan_the_page_shows_only_the_hero() {
            pageFixture.start(false)
            pageFixture.quarantine.animatesEntryChanges = true
            const page = createTemporaryObject(pageComponent, root)
            verify(!find(page, "cardsGrid").visible)
            verify(!find(page, "scanSpinner").visible)
            compare(find(page, "systemDataFigure").value, "\u2013")
            compare(find(page, "freeFigure").value, "\u2013")
            // The application keeps the quarantine current; the page only reads it.
            compare(pageFixture.quarantineReads(), 0)
            compare(pageFixture.quarantine.animatesEntryChanges, true)
            snap("empty")
        }

        function test_opening_the_page_leaves_the_quarantine_to_the_application() {
            pageFixture.start(false)
            compare(pageFixture.quarantineReads(), 0)
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            wait(50)
            compare(pageFixture.quarantineReads(), 0)
            verify(!pageFixture.quarantine.quarantineLoaded)
        }

        function test_a_scan_brings_cards_and_the_quarantine_box() {
            pageFixture.start(false)
            root.width = 748 // 700 points inside the page's padding: two columns
            const page = createTemporaryObject(pageComponent, root)
            pageFixture.start(true)
            page.scan = pageFixture.scan
            page.actions = pageFixture.actions
            pageFixture.fillQuarantine(2)
            tryCompare(pageFixture.quarantine, "entryCount", 2)
            const reads = pageFixture.quarantineReads()
            tryVerify(() => pageFixture.settled() && find(page, "cardsGrid").visible, 5000)
            tryCompare(find(page, "cardsGrid"), "count", 2)
            const grid = find(page, "cardsGrid")
            compare(grid.columns, 2)
            wait(50)
            const cards = cardsOf(page)
            compare(cards.length, 2)
            compare(cards[0].y, cards[1].y)
            verify(cards[1].x > cards[0].x)
            const box = find(page, "quarantineBox")
            verify(box.visible)
            // The summary box: the quarantine's bytes as the big number under its clock-headed title.
            const number = find(box, "summaryNumber")
            verify(number && number.visible)
            verify(number.value !== "" && number.value !== "0")
            verify(box.y > cards[0].y)
            compare(box.x, 0)
            // A new report reloads nothing from the page.
            compare(pageFixture.quarantineReads(), reads)
            const footnote = find(page, "footnote")
            verify(footnote.visible)
            snap("cards-two-columns")
            root.width = 1048
            wait(100)
            compare(grid.columns, 3)
            compare(box.y, cards[0].y)
            snap("cards-three-columns")
        }

        function test_a_card_cleans_and_its_bytes_fly_to_the_hero() {
            pageFixture.start(true)
            tryVerify(() => pageFixture.settled(), 5000)
            const page = createTemporaryObject(pageComponent, root)
            const opened = spyComponent.createObject(root, { target: page, signalName: "open" })
            tryCompare(find(page, "cardsGrid"), "count", 2)
            wait(50)
            const card = cardsOf(page)[0]
            mouseClick(find(card, "trashControl"))
            tryCompare(card, "phaseKind", "confirming", 3000)
            tryVerify(() => card.z > 0)
            snap("confirming")
            mouseClick(find(card, "removeButton"))
            tryCompare(card, "phaseKind", "cleaning", 3000)
            tryVerify(() => pageFixture.pendingItems() === 1)
            pageFixture.removeNext(1200000000)
            tryVerify(() => pageFixture.pendingItems() === 1)
            snap("cleaning")
            pageFixture.removeNext(300000000)
            const flights = spyComponent.createObject(root, { target: find(page, "flyer"), signalName: "visibleChanged" })
            tryCompare(card, "phaseKind", "finished", 3000)
            verify(find(card, "freedLabel").visible)
            tryVerify(() => find(page, "landedFreedLabel").visible, 2000)
            verify(!find(card, "freedLabel").visible)
            // The flyer carries the label across and hands it to the hero.
            tryCompare(flights, "count", 2, 2000)
            compare(find(page, "landedFreedLabel").opacity, 1)
            snap("landed")
            tryVerify(() => !find(page, "landedFreedLabel").visible, 4000)
            mouseClick(find(card, "finishedDoneButton"))
            tryCompare(card, "phaseKind", "idle", 2000)
            mouseClick(find(card, "detailsLink"))
            compare(opened.count, 1)
            compare(opened.signalArguments[0][0], 1)
        }

        function test_the_banner_shows_while_access_is_skipped() {
            pageFixture.start(false)
            const page = createTemporaryObject(pageComponent, root, { showsRestriction: true })
            tryCompare(find(page, "restrictionBanner"), "opacity", 1)
            const banner = find(page, "restrictionBanner")
            verify(banner.y < find(page, "hero").y)
            const settings = spyComponent.createObject(root, { target: page, signalName: "openFullDiskAccessSettings" })
            banner.action()
            compare(settings.count, 1)
            snap("restriction")
            page.showsRestriction = false
            tryCompare(banner, "visible", false)
        }

        function test_the_column_stays_at_most_1440_points_wide() {
            pageFixture.start(false)
            root.width = 1800
            const page = createTemporaryObject(pageComponent, root)
            const hero = find(page, "hero")
            compare(hero.width, 1392)
            const origin = hero.mapToItem(page, 0, 0)
            verify(Math.abs(origin.x - (page.availableWidth - 1392) / 2) < 1)
        }
    }
}
