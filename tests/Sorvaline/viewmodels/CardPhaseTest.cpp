/*
 * Checks the state machine behind a card: CardPhase::reduce takes a phase, an event and the
 * current plan, and returns the next phase. The usual path runs from idle through lifted,
 * confirming and cleaning to finished, with stale and fail leading to failed along the way. A
 * table covers eight phases by eight events, and the remaining slots test progress limits, how the
 * finish follows from the summary, and which phases are busy. The phases and events are constants
 * shared by the slots, so no slot can disturb another.
 */
#include "viewmodels/CardPhase.h"

#include <QTest>

using namespace sorvaline;

// Qt Test stores column values in QVariant, which needs these declarations. They must stand at
// global scope and before the first addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(sorvaline::CardPhase)
Q_DECLARE_METATYPE(sorvaline::CardEvent)

namespace {

// Its 500 bytes differ from the hold(9) inside the confirming phase below, which shows that
// cleaning takes its total from the plan passed to reduce and not from the one kept in the phase.
const ConfirmKind plan = ConfirmKind::regular(500, 7);

// Four numbers of the same type, so a swapped pair would still compile. The order is quarantined,
// archived, deleted, failed.
ActionSummary summaryOf(std::int64_t quarantined, std::int64_t archived, std::int64_t deleted, std::int64_t failed)
{
    ActionSummary s;
    s.quarantined = quarantined;
    s.archived = archived;
    s.deleted = deleted;
    s.failed = failed;
    return s;
}

const CardPhase idle = CardPhase::idle();
const CardPhase lifted = CardPhase::lifted();
const CardPhase confirming = CardPhase::confirming(ConfirmKind::hold(9));
const CardPhase cleaning = CardPhase::cleaning(100, 300);
const CardPhase finishedCleaned = CardPhase::finished(Finish::cleanedBytes(10), false);
const CardPhase finishedQuarantined = CardPhase::finished(Finish::quarantinedBytes(10), false);
const CardPhase finishedMixed = CardPhase::finished(Finish::mixed(1, 2), true);
const CardPhase failed = CardPhase::failed(QStringLiteral("earlier"));

const CardEvent trash = CardEvent::trash();
const CardEvent confirm = CardEvent::confirm();
const CardEvent cancel = CardEvent::cancel();
const CardEvent stale = CardEvent::stale();
const CardEvent undone = CardEvent::undone();
const CardEvent progress = CardEvent::progress(50);
const CardEvent finish = CardEvent::finish(summaryOf(0, 0, 40, 0));
const CardEvent fail = CardEvent::fail(QStringLiteral("boom"));

} // namespace

class CardPhaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every cell of the table: phase by event.
    void reduceFollowsTheTable_data()
    {
        QTest::addColumn<CardPhase>("phase");
        QTest::addColumn<CardEvent>("event");
        QTest::addColumn<CardPhase>("expected");
        // T is where a stale event leads, with the fixed text. M carries the message of the fail
        // event itself.
        const CardPhase T = CardPhase::failed(changedSinceScanText());
        const CardPhase M = CardPhase::failed(QStringLiteral("boom"));
        // The names below and the cells of each table row follow this order, so a new event needs
        // a place in all three.
        const std::vector<CardEvent> events{trash, confirm, cancel, stale, undone, progress, finish, fail};
        const char* eventNames[] = {"trash", "confirm", "cancel", "stale", "undone", "progress", "finish", "fail"};
        // An empty cell means the event is ignored. The loop below fills in the row's own phase as
        // the expected result.
        const auto keep = std::optional<CardPhase>();
        struct Table {
            const char* name;
            CardPhase phase;
            std::vector<std::optional<CardPhase>> next;
        };
        // Cancel has no effect while cleaning, though a stale event still ends it. Progress adds
        // to the running count, 100 + 50 = 150. Undone returns a finished card to idle when
        // something was quarantined, but not when everything was deleted.
        const std::vector<Table> table{
            {"idle", idle, {lifted, keep, keep, keep, keep, keep, keep, keep}},
            {"lifted", lifted, {CardPhase::confirming(plan), keep, idle, T, keep, keep, keep, M}},
            {"confirming", confirming, {keep, CardPhase::cleaning(0, 500), idle, T, keep, keep, keep, M}},
            {"cleaning", cleaning,
             {keep, keep, keep, T, keep, CardPhase::cleaning(150, 300),
              CardPhase::finished(Finish::cleanedBytes(40), false), M}},
            {"finished cleaned", finishedCleaned, {keep, keep, idle, keep, keep, keep, keep, keep}},
            {"finished quarantined", finishedQuarantined, {keep, keep, idle, keep, idle, keep, keep, keep}},
            {"finished mixed", finishedMixed, {keep, keep, idle, keep, idle, keep, keep, keep}},
            {"failed", failed, {lifted, keep, idle, keep, keep, keep, keep, keep}},
        };
        // Gives 8 x 8 = 64 named rows. The cells are read without a bounds check, so each table
        // row needs exactly one for every event.
        for (const Table& row : table)
            for (std::size_t e = 0; e < events.size(); ++e)
                QTest::addRow("%s + %s", row.name, eventNames[e])
                    << row.phase << events[e] << row.next[e].value_or(row.phase);
    }
    void reduceFollowsTheTable()
    {
        QFETCH(CardPhase, phase);
        QFETCH(CardEvent, event);
        QFETCH(CardPhase, expected);
        QCOMPARE(CardPhase::reduce(phase, event, plan), expected);
    }

    void progressCountsNothingNegativeAndStopsAtTheTotal()
    {
        // A step of -20 counts as nothing, leaving 100. A step of 1000 would reach 1100 and is
        // held at the total of 300.
        const CardPhase running = CardPhase::cleaning(100, 300);
        QCOMPARE(CardPhase::reduce(running, CardEvent::progress(-20), plan), running);
        QCOMPARE(CardPhase::reduce(running, CardEvent::progress(1000), plan), CardPhase::cleaning(300, 300));
    }

    void finishIsTakenFromTheSummary_data()
    {
        QTest::addColumn<CardEvent>("event");
        QTest::addColumn<CardPhase>("expected");
        // With no bytes in either kind the finish is cleaned with 0, not quarantined with 0.
        QTest::newRow("nothing at all") << CardEvent::finish(summaryOf(0, 0, 0, 0))
                                        << CardPhase::finished(Finish::cleanedBytes(0), false);
        // Quarantined and archived bytes are added together, 60 + 40 = 100, since both can be
        // restored.
        QTest::newRow("restorable only") << CardEvent::finish(summaryOf(60, 40, 0, 0))
                                         << CardPhase::finished(Finish::quarantinedBytes(100), false);
        QTest::newRow("both, removed first") << CardEvent::finish(summaryOf(30, 0, 70, 0))
                                             << CardPhase::finished(Finish::mixed(70, 30), false);
        // Two failures set the incomplete flag and leave the 5 deleted bytes as they are.
        QTest::newRow("failures make it incomplete") << CardEvent::finish(summaryOf(0, 0, 5, 2))
                                                     << CardPhase::finished(Finish::cleanedBytes(5), true);
    }
    void finishIsTakenFromTheSummary()
    {
        QFETCH(CardEvent, event);
        QFETCH(CardPhase, expected);
        // The starting phase says 0 of 10, and neither number appears in an expected result: the
        // finish replaces the running count.
        QCOMPARE(CardPhase::reduce(CardPhase::cleaning(0, 10), event, plan), expected);
    }

    void confirmWithoutAJobStartsCleaningWithTotalZero()
    {
        // A plan of zero bytes still moves on to cleaning, so code that turns the pair into a
        // fraction has to cope with a total of 0.
        QCOMPARE(CardPhase::reduce(CardPhase::confirming(ConfirmKind::regular(0)), confirm, ConfirmKind::regular(0)),
                 CardPhase::cleaning(0, 0));
    }

    void busyPhases()
    {
        // A card is busy from the moment it is lifted until it finishes or fails.
        QVERIFY(lifted.isBusy() && confirming.isBusy() && cleaning.isBusy());
        QVERIFY(!idle.isBusy() && !finishedMixed.isBusy() && !failed.isBusy());
    }
};

QTEST_GUILESS_MAIN(CardPhaseTest)
#include "CardPhaseTest.moc"
