import QtQuick
import QtTest
import Sorvaline
import "../../quick"

Item {
    id: root
    width: 760
    height: 360

    Screenshot { id: shot }

    Component {
        id: heroComponent
        OverviewHero { x: 20; y: 20; width: 720 }
    }

    TestCase {
        name: "OverviewHero"
        when: windowShown

        function init() { Motion.reduceMotion = false; Appearance.schemeOverride = Appearance.Light }
        function cleanupTestCase() { Appearance.schemeOverride = Appearance.FollowDesktop }
        function find(item, name) { return findChild(item, name) }
        function snap(name) {
            for (const dark of [false, true]) {
                Appearance.schemeOverride = dark ? Appearance.Dark : Appearance.Light
                // Colour changes animate; the picture shows where they end.
                tryVerify(() => shot.settled(root), 20000)
                shot.save(root, "hero-" + name + "-" + (dark ? "dark" : "light"))
                tryVerify(() => shot.saved)
            }
            Appearance.schemeOverride = Appearance.Light
        }

        function test_measuring_before_the_first_result() {
            const hero = createTemporaryObject(heroComponent, root, { isMeasuring: true })
            verify(find(hero, "measuring").visible)
            verify(!find(hero, "updating").visible)
            verify(!find(hero, "bucketBar").visible)
            compare(find(hero, "systemDataFigure").value, "\u2013")
            snap("measuring")
        }

        function test_figures_bar_freed_now_and_footnote() {
            const hero = createTemporaryObject(heroComponent, root, {
                hasResult: true, systemData: 48300000000, hasFree: true, free: 112000000000, isMeasuring: true,
                freedNow: 1500000000,
                accounting: { buckets: { needs: 20e9, safe: 9e9, comesBack: 6e9, yourCall: 8e9, notShown: 5.3e9 }, quarantine: 1.2e9 },
                footnoteLines: ["The scan stopped before every source finished.", "Last scan: Dec 14, 2026, 6:30 PM"],
                showsLandedFlight: true, flightBytes: 1500000000
            })
            verify(find(hero, "updating").visible)
            verify(!find(hero, "measuring").visible)
            verify(find(hero, "bucketBar").visible)
            verify(find(hero, "landedFreedLabel").visible)
            tryCompare(find(hero, "freedNow"), "opacity", 1)
            compare(find(hero, "freedNow").text, "+" + ByteText.format(1500000000) + " freed now")
            compare(find(hero, "footnote").visible, true)
            snap("measured")
            hero.freedNow = 0
            tryCompare(find(hero, "freedNow"), "visible", false)
        }
    }
}
