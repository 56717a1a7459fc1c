import QtQuick
import QtTest
import QtQuick.Controls as Controls
import Sorvaline
import "../../quick"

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

        // How long a state may take to come about on a machine busy with other work.
        readonly property int bound: 20000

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
                // Colour changes animate; the picture shows where they end.
                tryVerify(() => shot.settled(root), bound)
                shot.save(root, "page-" + name + "-" + (dark ? "dark" : "light"))
                tryVerify(() => shot.saved, bound)
            }
            Appearance.schemeOverride = Appearance.Light
        }
        // Both cards, once the grid holds them and has placed them.
        function bothCards(page) {
            const grid = find(page, "cardsGrid")
            tryVerify(() => grid.count === 2 && cardsOf(page).length === 2
                            && grid.laidOutHeight >= cardsOf(page)[0].height, bound,
                      "the grid holds " + grid.count + " cards")
            return cardsOf(page)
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
            waitForRendering(page)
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
            tryCompare(pageFixture.quarantine, "entryCount", 2, bound)
            const reads = pageFixture.quarantineReads()
            tryVerify(() => pageFixture.settled() && find(page, "cardsGrid").visible, bound)
            const grid = find(page, "cardsGrid")
            const cards = bothCards(page)
            compare(grid.columns, 2)
            tryCompare(cards[1], "y", cards[0].y, bound)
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
            tryCompare(grid, "columns", 3, bound)
            tryVerify(() => box.y === cards[0].y, bound, "the box stands at " + box.y + ", the cards at " + cards[0].y)
            snap("cards-three-columns")
        }

        function test_a_card_cleans_and_its_bytes_fly_to_the_hero() {
            pageFixture.start(true)
            tryVerify(() => pageFixture.settled(), bound)
            const page = createTemporaryObject(pageComponent, root)
            const opened = spyComponent.createObject(root, { target: page, signalName: "open" })
            const openedAt = spyComponent.createObject(root, { target: page, signalName: "openAt" })
            const card = bothCards(page)[0]
            mouseClick(find(card, "trashControl"))
            tryCompare(card, "phaseKind", "confirming", bound)
            tryVerify(() => card.z > 0, bound)
            snap("confirming")
            mouseClick(find(card, "removeButton"))
            tryCompare(card, "phaseKind", "cleaning", bound)
            tryVerify(() => pageFixture.pendingItems() === 1, bound)
            pageFixture.removeNext(1200000000)
            tryVerify(() => pageFixture.pendingItems() === 1, bound)
            snap("cleaning")
            // The freed label shows on the card for a moment, then on the hero for a while: what each
            // showed is recorded as it changes, so that a busy machine that looks late misses nothing.
            const cardLabel = find(card, "freedLabel")
            const landed = find(page, "landedFreedLabel")
            verify(cardLabel && landed)
            const cardLabelShown = []
            const landedShown = []
            cardLabel.visibleChanged.connect(() => cardLabelShown.push(cardLabel.visible))
            const noteLanded = () => landedShown.push({ visible: landed.visible, opacity: landed.opacity })
            landed.visibleChanged.connect(noteLanded)
            landed.opacityChanged.connect(noteLanded)
            const flights = spyComponent.createObject(root, { target: find(page, "flyer"), signalName: "visibleChanged" })
            pageFixture.removeNext(300000000)
            tryCompare(card, "phaseKind", "finished", bound)
            tryVerify(() => cardLabelShown.length >= 2, bound, "the card's label showed " + cardLabelShown)
            compare(cardLabelShown.slice(0, 2), [true, false], "the card's label shows, then goes")
            // The flyer carries the label across and hands it to the hero.
            tryCompare(flights, "count", 2, bound)
            tryVerify(() => landedShown.some(shown => shown.visible && shown.opacity === 1), bound,
                      "the hero's label showed " + JSON.stringify(landedShown))
            snap("landed")
            tryVerify(() => !landed.visible, bound)
            mouseClick(find(card, "finishedDoneButton"))
            tryCompare(card, "phaseKind", "idle", bound)
            const details = find(card, "detailsLink")
            tryVerify(() => details.visible && shot.settled(card), bound)
            mouseClick(details)
            // A section that lists the card's items among others opens at their first row.
            compare(opened.count + openedAt.count, 1)
            compare((opened.count ? opened : openedAt).signalArguments[0][0], 1)
        }

        function test_the_banner_shows_while_access_is_skipped() {
            pageFixture.start(false)
            const page = createTemporaryObject(pageComponent, root, { showsRestriction: true })
            tryCompare(find(page, "restrictionBanner"), "opacity", 1, bound)
            const banner = find(page, "restrictionBanner")
            verify(banner.y < find(page, "hero").y)
            const settings = spyComponent.createObject(root, { target: page, signalName: "openFullDiskAccessSettings" })
            banner.action()
            compare(settings.count, 1)
            snap("restriction")
            page.showsRestriction = false
            tryCompare(banner, "visible", false, bound)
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
