// Which finished card sends its freed bytes to the hero, and how long they stay there.
#include "viewmodels/FlightTracker.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

using namespace sorvaline;

namespace {

using Phases = std::map<CardKey, CardPhase>;

const CardKey logs = CardKey::group(CardGroup::logs);
const CardKey caches = CardKey::group(CardGroup::appCaches);
const CardKey tool = CardKey::source(SourceID::claudeCode);

CardPhase finished(Finish finish) { return CardPhase::finished(finish, false); }

using States = std::vector<std::optional<FlightState>>;

// Every state the tracker passes through, recorded when it changes: a busy machine may not run the test
// again before a short-lived one is over.
struct Seen {
    explicit Seen(const FlightTracker& tracker)
    {
        QObject::connect(&tracker, &FlightTracker::flightChanged, &tracker, [this, &tracker] { states.push_back(tracker.flight()); });
    }
    States states;
};

// Only how long a slow machine may take: a wait ends as soon as the states are in.
constexpr int waitLimitMs = 20'000;

} // namespace

class FreedFlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyBytesGoneFromTheDiskFly()
    {
        const Phases cleaning{{logs, CardPhase::cleaning(1, 2)}};
        QCOMPARE(FreedFlight::fromPhaseChange(cleaning, {{logs, finished(Finish::cleanedBytes(500))}}),
                 (FreedFlight{logs, 500}));
        QCOMPARE(FreedFlight::fromPhaseChange(cleaning, {{logs, finished(Finish::mixed(300, 900))}}),
                 (FreedFlight{logs, 300}));
        QCOMPARE(FreedFlight::fromPhaseChange(cleaning, {{logs, finished(Finish::quarantinedBytes(900))}}),
                 std::nullopt);
        QCOMPARE(FreedFlight::fromPhaseChange(cleaning, {{logs, finished(Finish::mixed(0, 900))}}), std::nullopt);
        QCOMPARE(FreedFlight::fromPhaseChange(cleaning, {{logs, finished(Finish::cleanedBytes(0))}}), std::nullopt);
        // Already finished before this change, whatever the kind.
        QCOMPARE(FreedFlight::fromPhaseChange({{logs, finished(Finish::quarantinedBytes(1))}},
                                              {{logs, finished(Finish::cleanedBytes(500))}}),
                 std::nullopt);
        QCOMPARE(FreedFlight::fromPhaseChange({}, {{tool, finished(Finish::cleanedBytes(7))}}), (FreedFlight{tool, 7}));
    }

    void severalCardsInOneChangeGiveOneFlight()
    {
        const Phases previous{{logs, CardPhase::cleaning(1, 2)}, {caches, CardPhase::cleaning(1, 2)}};
        const Phases current{{logs, finished(Finish::cleanedBytes(5))}, {caches, finished(Finish::cleanedBytes(6))}};
        FlightTracker tracker({20, 40}, nullptr);
        QSignalSpy changes(&tracker, &FlightTracker::flightChanged);
        tracker.phasesChanged(previous, current, false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(tracker.flight());
        QVERIFY(tracker.flight()->flight.key == logs || tracker.flight()->flight.key == caches);
    }

    void aFlightLandsThenClears()
    {
        FlightTracker tracker({20, 40}, nullptr);
        const Seen seen(tracker);
        tracker.phasesChanged({}, {{logs, finished(Finish::cleanedBytes(5))}}, false);
        QCOMPARE(tracker.flight(), (FlightState{{logs, 5}, false}));
        // The landed state lasts 40 ms: recorded as it comes, never looked for later.
        QTRY_COMPARE_WITH_TIMEOUT(seen.states.size(), std::size_t(3), waitLimitMs);
        QCOMPARE(seen.states, (States{FlightState{{logs, 5}, false}, FlightState{{logs, 5}, true}, std::nullopt}));
    }

    void aSecondCardReplacesAFlightInTheAir()
    {
        FlightTracker tracker({60, 60}, nullptr);
        const Seen seen(tracker);
        tracker.phasesChanged({}, {{logs, finished(Finish::cleanedBytes(5))}}, false);
        const Phases first{{logs, finished(Finish::cleanedBytes(5))}};
        tracker.phasesChanged(first, {{logs, finished(Finish::cleanedBytes(5))}, {caches, finished(Finish::cleanedBytes(8))}},
                              false);
        QCOMPARE(tracker.flight(), (FlightState{{caches, 8}, false}));
        // The first flight never lands: the next change is the second one landing, then clearing.
        QTRY_COMPARE_WITH_TIMEOUT(seen.states.size(), std::size_t(4), waitLimitMs);
        QCOMPARE(seen.states, (States{FlightState{{logs, 5}, false}, FlightState{{caches, 8}, false},
                                      FlightState{{caches, 8}, true}, std::nullopt}));
    }

    void aChangeWithoutANewFinishLeavesTheFlightAlone()
    {
        FlightTracker tracker({1000, 1000}, nullptr);
        tracker.phasesChanged({}, {{logs, finished(Finish::cleanedBytes(5))}}, false);
        tracker.phasesChanged({{logs, finished(Finish::cleanedBytes(5))}},
                              {{logs, finished(Finish::cleanedBytes(5))}, {caches, CardPhase::lifted()}}, false);
        QCOMPARE(tracker.flight(), (FlightState{{logs, 5}, false}));
    }

    void reduceMotionStartsNoFlight()
    {
        FlightTracker tracker({20, 20}, nullptr);
        tracker.phasesChanged({}, {{logs, finished(Finish::cleanedBytes(5))}}, true);
        QCOMPARE(tracker.flight(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(FreedFlightTest)
#include "FreedFlightTest.moc"
