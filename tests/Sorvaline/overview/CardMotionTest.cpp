// The card's poses, the falling bits and the grid's columns and rows.
#include "viewmodels/CardGridLayout.h"
#include "viewmodels/CardPose.h"
#include "viewmodels/FallingBits.h"

#include <QTest>

#include <limits>

using namespace sorvaline;

class CardMotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void posesFollowThePhase()
    {
        struct Row {
            CardPhase phase;
            CardPose pose;
        };
        // The poses are filled by position, so a new or moved field in CardPose shifts the meaning
        // of these rows. Finished, failed and idle share one resting pose.
        const std::vector<Row> rows{
            {CardPhase::confirming(ConfirmKind::regular(5)), {0, 1.03, 18, 35, 180, true, false, false}},
            {CardPhase::cleaning(1, 3), {0, 1.0, 12, 35, 0, false, true, true}},
            {CardPhase::finished(Finish::cleanedBytes(4), false), {0, 1.0, 6, 0, 0, false, false, false}},
            {CardPhase::failed(QStringLiteral("x")), {0, 1.0, 6, 0, 0, false, false, false}},
            {CardPhase::idle(), {0, 1.0, 6, 0, 0, false, false, false}},
            {CardPhase::lifted(), {-8, 1.03, 18, 35, 0, false, false, false}},
        };
        for (const Row& row : rows)
            QCOMPARE(CardPose::forPhase(row.phase, false), row.pose);
    }

    void reduceMotionKeepsOnlyTheShadowAndTheFace()
    {
        const CardPose confirming = CardPose::forPhase(CardPhase::confirming(ConfirmKind::hold(0)), true);
        // Compared with the full pose above, 1.03 goes back to 1.0 and both 35 and 180 to 0; only
        // the 18 and the first flag stay.
        QCOMPARE(confirming, (CardPose{0, 1.0, 18, 0, 0, true, false, false}));
        const CardPose cleaning = CardPose::forPhase(CardPhase::cleaning(0, 1), true);
        // Both trailing flags, true in the full cleaning pose, are switched off too.
        QCOMPARE(cleaning, (CardPose{0, 1.0, 12, 0, 0, false, false, false}));
        const CardPose lifted = CardPose::forPhase(CardPhase::lifted(), true);
        QCOMPARE(lifted, (CardPose{0, 1.0, 18, 0, 0, false, false, false}));
    }

    void columnCountsAtTheBoundaries()
    {
        struct Row {
            double width;
            int columns;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The limits fit 280 per card plus one gap more than there are columns: 2 * 280 + 3 * 16 =
        // 608 and 3 * 280 + 4 * 16 = 904. Three is the cap, as six cards would fit into 2000.
        // Zero, negative, NaN and infinite widths must all give one column, never zero or a huge
        // count.
        const std::vector<Row> rows{{0, 1},     {-5, 1},    {nan, 1},    {inf, 1},   {300, 1}, {607.9, 1},
                                    {608, 2},   {700, 2},   {903.9, 2},  {904, 3},   {2000, 3}};
        for (const Row& row : rows)
            QCOMPARE(cardColumnCount(row.width, 16), row.columns);
        // Without spacing, two columns need exactly two card widths.
        QCOMPARE(cardColumnCount(559.9, 0), 1);
        QCOMPARE(cardColumnCount(560, 0), 2);
    }

    void rowSlotsPutThePanelUnderItsRow()
    {
        using Slot = GridRowSlot<int>;
        const std::vector<int> ids{1, 2, 3, 4, 5};
        // Id 4 is in the last row, {4, 5}, so its panel comes at the very end.
        QCOMPARE(gridRowSlots(ids, std::optional<int>(4), 3),
                 (std::vector<Slot>{Slot::cards({1, 2, 3}), Slot::cards({4, 5}), Slot::items(4)}));
        // With two columns the same id sits in the middle row, and the panel goes between {3, 4}
        // and {5}: the place follows from the row, not from the id.
        QCOMPARE(gridRowSlots(ids, std::optional<int>(4), 2),
                 (std::vector<Slot>{Slot::cards({1, 2}), Slot::cards({3, 4}), Slot::items(4), Slot::cards({5})}));
        // An unknown expanded id opens no panel; no columns still lays one card per row.
        QCOMPARE(gridRowSlots(ids, std::optional<int>(9), 3),
                 (std::vector<Slot>{Slot::cards({1, 2, 3}), Slot::cards({4, 5})}));
        QCOMPARE(gridRowSlots(std::vector<int>{1, 2}, std::optional<int>(), 0),
                 (std::vector<Slot>{Slot::cards({1}), Slot::cards({2})}));
        // Without cards there is no row to hang a panel under, even if an expanded id is given.
        QVERIFY(gridRowSlots(std::vector<int>{}, std::optional<int>(1), 3).empty());
    }

    void bitsAtTimeZero()
    {
        const auto bits = FallingBits::particles(0, false);
        QCOMPARE(bits.size(), std::size_t(12));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(bits[std::size_t(i)].index, i);
        // The expected numbers below are rounded, such as 0.8333 for 10/12, so they can only be
        // compared within a tolerance.
        auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
        const auto& b0 = bits[0];
        QVERIFY(near(b0.progress, 0) && near(b0.offsetX, -18) && near(b0.offsetY, 20) && near(b0.spinDegrees, 0)
                && near(b0.opacity, 1));
        // The bits are spread over the cycle: at time zero bit 6 is already halfway, at 6/12. Two
        // full turns per fall make that 0.5 * 720 = 360 degrees.
        const auto& b6 = bits[6];
        QVERIFY(near(b6.progress, 0.5) && near(b6.offsetX, -43) && near(b6.offsetY, -8) && near(b6.spinDegrees, 360));
        const auto& b10 = bits[10];
        // Opacity falls over the last fifth of the way as (1 - progress) / 0.2: here 0.1667 / 0.2
        // = 0.8333, and for bit 11 0.0833 / 0.2 = 0.4167.
        QVERIFY(near(b10.progress, 0.8333) && near(b10.offsetX, -6.33) && near(b10.offsetY, -3.67)
                && near(b10.spinDegrees, 600) && near(b10.opacity, 0.8333));
        const auto& b11 = bits[11];
        QVERIFY(near(b11.progress, 0.9167) && near(b11.offsetX, -5.08) && near(b11.offsetY, -0.99)
                && near(b11.opacity, 0.4167));
        // Odd bits turn the other way.
        QVERIFY(near(FallingBits::particles(0.45, false)[1].spinDegrees, -180));
    }

    void bitsRepeatEveryCycleAndStayInBounds()
    {
        // With reduced motion there are no bits at all, whatever the time.
        QVERIFY(FallingBits::particles(12.3, true).empty());
        // Two seconds cover more than two cycles of 0.9 s, and the odd step lands on different
        // points in each of them.
        for (double t = 0; t < 2; t += 0.013) {
            const auto now = FallingBits::particles(t, false);
            const auto later = FallingBits::particles(t + 0.9, false);
            for (std::size_t i = 0; i < now.size(); ++i) {
                // Adding 0.9 is not exact in floating point, so the repeat is compared with a
                // small tolerance.
                QVERIFY(std::abs(now[i].offsetX - later[i].offsetX) < 1e-6);
                QVERIFY(now[i].offsetY >= -12);
                QVERIFY(now[i].opacity >= 0 && now[i].opacity <= 1);
            }
        }
    }
};

QTEST_GUILESS_MAIN(CardMotionTest)
#include "CardMotionTest.moc"
