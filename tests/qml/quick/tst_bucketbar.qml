import QtQuick
import QtTest
import Sorvaline

Item {
    id: root
    width: 400
    height: 200

    TestCase {
        id: test
        name: "BucketBar"
        when: windowShown
        width: 400
        height: 200

        Component { id: barComponent; BucketBar { width: 100; barHeight: 10 } }

        function init() { Motion.reduceMotion = true }
        function cleanup() { Motion.reduceMotion = Theme.desktopReducesMotion }

        function pieces(bar) {
            const found = []
            const row = bar.children[0]
            for (let i = 0; i < row.children.length; ++i) {
                const slot = row.children[i]
                if (slot.objectName === "segment")
                    found.push({ slot: slot, piece: slot.children[0] })
            }
            return found
        }

        function test_parts_share_the_width_in_proportion_with_gaps() {
            const bar = createTemporaryObject(barComponent, root,
                { result: { buckets: { safe: 10, yourCall: 30, comesBack: -4 }, quarantine: 6 } })
            const found = pieces(bar)
            compare(found.length, 3)
            // Gaps 0, 2 and 6 leave 92 points for 46 bytes.
            fuzzyCompare(found[0].piece.x, 0, 1e-9)
            fuzzyCompare(found[0].piece.width, 20, 1e-9)
            fuzzyCompare(found[1].piece.x, 2, 1e-9)
            fuzzyCompare(found[1].piece.width, 60, 1e-9)
            fuzzyCompare(found[2].piece.x, 6, 1e-9)
            fuzzyCompare(found[2].piece.width, 12, 1e-9)
            // The quarantine is a thinner band, centred.
            compare(found[2].piece.part, "quarantine")
            compare(found[2].piece.height, 5)
            compare(found[0].piece.height, 10)
            let end = 0
            for (const f of found)
                end += f.slot.width
            fuzzyCompare(end, 100, 1e-9)
        }

        function test_nothing_visible_draws_no_segment() {
            const bar = createTemporaryObject(barComponent, root, { result: { buckets: {}, quarantine: 0 } })
            compare(pieces(bar).length, 0)
            const legend = createTemporaryObject(legendComponent, root, { result: { buckets: {}, quarantine: 0 } })
            compare(legend.entries.length, 0)
        }

        function test_a_new_result_redraws_at_once_with_reduced_motion() {
            const bar = createTemporaryObject(barComponent, root, { result: { buckets: { safe: 1, needs: 1 }, quarantine: 0 } })
            fuzzyCompare(pieces(bar)[0].piece.width, 49, 1e-9)
            bar.result = { buckets: { safe: 3, needs: 1 }, quarantine: 0 }
            // needs comes first in bucket order.
            fuzzyCompare(pieces(bar)[0].piece.width, 24.5, 1e-9)
        }

        Component { id: legendComponent; BucketLegend { width: 600 } }

        function test_legend_lists_visible_parts_with_two_columns_at_600_points() {
            const legend = createTemporaryObject(legendComponent, root,
                { result: { buckets: { needs: 5, notShown: 2, safe: -1 }, quarantine: 3 } })
            compare(legend.entries.map(e => e.part), ["needs", "notShown", "quarantine"])
            compare(legend.columns, 2)
        }

    }
}
