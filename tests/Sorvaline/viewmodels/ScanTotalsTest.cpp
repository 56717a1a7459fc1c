/*
 * Checks how a scan report is summed into reclaimable bytes, locked bytes and one total per
 * source. The tests build items with the shared makers, pass them through ScanTotals::fromReport
 * or sourceTotals and compare the results, and no state passes from one test to the next.
 */
#include "viewmodels/ScanTotals.h"

#include "TestItems.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

class ScanTotalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyReport()
    {
        QCOMPARE(ScanTotals::fromReport(reportOf({})), ScanTotals{});
    }

    void perSourceFollowsSourceOrderAndGroupsCountOnce()
    {
        ScanReport report = reportOf({makeItem("t", 4, ActionKind::quarantine(), std::nullopt, SourceID::tempFiles),
                                      makeItem("a", 5, ActionKind::quarantine(), "g", SourceID::claudeCode),
                                      makeItem("b", 8, ActionKind::quarantine(), "g", SourceID::claudeCode),
                                      makeItem("s", 100, ActionKind::showOnly(), std::nullopt, SourceID::claudeCode)});
        report.results[SourceID::logs] = ScanResult{}; // a result without items still has an entry
        const ScanTotals totals = ScanTotals::fromReport(report);
        // Group "g" counts once, by its larger member: 8 rather than 5 + 8. The loose item adds 4
        // and the show-only 100 adds nothing.
        QCOMPARE(totals.reclaimable, std::int64_t(8 + 4));
        QCOMPARE(int(totals.perSource.size()), 3);
        // The item count of 3 still includes both group members and the show-only item, although
        // only 8 bytes count as reclaimable.
        QCOMPARE(totals.perSource[0], (SourceTotal{SourceID::claudeCode, 8, 0, 3}));
        QCOMPARE(totals.perSource[1], (SourceTotal{SourceID::logs, 0, 0, 0}));
        QCOMPARE(totals.perSource[2], (SourceTotal{SourceID::tempFiles, 4, 0, 1}));
    }

    void lockedBytesSkipGroupsWithAnUnlockedMember()
    {
        const ScanItem lockedInGroup = lockedItem(makeItem("l", 10, ActionKind::quarantine(), "g"));
        const ScanItem unlocked = makeItem("u", 3, ActionKind::quarantine(), "g");
        // One unlocked member keeps the whole group out of the locked sum, so the 10 locked bytes
        // vanish here and return once the group holds only "l".
        QCOMPARE(ScanTotals::fromReport(reportOf({lockedInGroup, unlocked})).locked, std::int64_t(0));
        QCOMPARE(ScanTotals::fromReport(reportOf({lockedInGroup})).locked, std::int64_t(10));
        QCOMPARE(ScanTotals::fromReport(reportOf({lockedItem(makeItem("x", 10))})).locked, std::int64_t(10));
    }

    void sourceTotalsKeepTheListedOrder()
    {
        const std::vector<ScanItem> items{makeItem("a", 1, ActionKind::quarantine(), std::nullopt, SourceID::codex),
                                          makeItem("b", 2, ActionKind::quarantine(), std::nullopt, SourceID::cursor)};
        const auto totals = sourceTotals(items, {SourceID::cursor, SourceID::logs, SourceID::codex});
        // A listed source without items gets no entry here, unlike the empty result in a report.
        QCOMPARE(int(totals.size()), 2);
        QCOMPARE(totals[0].source, SourceID::cursor);
        QCOMPARE(totals[1].source, SourceID::codex);
    }
};

QTEST_GUILESS_MAIN(ScanTotalsTest)
#include "ScanTotalsTest.moc"
