// The overview's bridge to the real scan and action view models: the cards of a scan, their phases
// as the card actions move them, and the freed-space flight.
#include "AppTestMain.h"
#include "OverviewHarness.h"
#include "viewmodels/OverviewModel.h"

#include <QSignalSpy>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Drives the overview's bridge model through real view models and checks what a view would see. A
// test scans, presses trash on a card by its key, confirms with the plan the card's phase carries
// and releases the fake executor's answer. Phase changes and scan results arrive through the event
// loop, so most steps wait with the QTRY macros. The key here is the one for the app cache card,
// which most tests act on.
const QString cachesKey = QStringLiteral("group:appCaches");

// The row has to exist: at() throws for one past the end, so tests wait for the card count first.
QString phaseKind(OverviewModel& model, int row)
{
    return model.cards()->cards().at(std::size_t(row)).phase.value("kind").toString();
}

// Every state the flight passes through, as the view hears of them: a state lasts only the tracker's
// short wait, which a busy machine may let pass before a test looks.
struct FlightStates {
    QStringList seen;
    // The lambda writes to this object by address, so it is built in place beside the model and
    // not copied.
    explicit FlightStates(OverviewModel& model)
    {
        QObject::connect(&model, &OverviewModel::flightChanged, &model, [this, &model] {
            seen.append(!model.hasFlight() ? QStringLiteral("none")
                                           : QStringLiteral("%1 %2 %3").arg(model.flightKey()).arg(model.flightBytes()).arg(
                                                 model.flightLanded() ? QStringLiteral("landed") : QStringLiteral("flying")));
        });
    }
};

// Hands ownership to the caller. The tests declare the result after the harness, so the bridge is
// destroyed before the view models it points to. The 30, 30 timing keeps the flight's states short
// enough to wait for.
OverviewModel* modelOver(OverviewHarness& h)
{
    auto* model = new OverviewModel(FlightTracker::Timing{30, 30}, nullptr);
    model->setScan(h.scan.get());
    model->setActions(h.actions.get());
    return model;
}

} // namespace

class OverviewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two cache items share a card and the log item gets a second one. Before the scan there
    // is no report, and cards and footnote are empty.
    void aScanFillsTheCardsAndTheFootnote()
    {
        OverviewHarness h({recommended("a", 10), recommended("b", 20)},
                          {makeItem("l", 5, ActionKind::removeRegenerable(safePattern), std::nullopt, SourceID::logs)});
        std::unique_ptr<OverviewModel> model(modelOver(h));
        QVERIFY(!model->hasReport());
        QCOMPARE(model->cards()->count(), 0);
        QVERIFY(model->footnoteLines().isEmpty());
        h.scan->startScan();
        QTRY_VERIFY(h.settled() && model->hasReport());
        QCOMPARE(model->cards()->count(), 2);
        QCOMPARE(model->cards()->cards()[0].key, cachesKey);
        QCOMPARE(model->cards()->cards()[1].key, QStringLiteral("group:logs"));
        QCOMPARE(phaseKind(*model, 0), QStringLiteral("idle"));
        QVERIFY(!model->cards()->cards()[0].raised);
        QCOMPARE(model->footnoteLines().size(), 1);
        QVERIFY(model->footnoteLines()[0].startsWith(QStringLiteral("Last scan: ")));
    }

    void trashLiftsAndTurnsTheCardAndALateConfirmDoesNothing()
    {
        OverviewHarness h({recommended("a", 10), recommended("b", 20)});
        std::unique_ptr<OverviewModel> model(modelOver(h));
        h.scan->startScan();
        QTRY_VERIFY(h.settled() && model->cards()->count() == 1);
        model->trash(cachesKey);
        QTRY_COMPARE(phaseKind(*model, 0), QStringLiteral("confirming"));
        const auto card = model->cards()->cards()[0];
        QVERIFY(card.raised);
        // The plan is kept as a copy, since the phase it comes from is gone once the card is
        // cancelled. Its bytes are the card's sum, 10 + 20 = 30.
        const QVariantMap plan = card.phase.value("plan").toMap();
        QCOMPARE(plan.value("kind").toString(), QStringLiteral("regular"));
        QCOMPARE(plan.value("bytes").toLongLong(), 30);
        QCOMPARE(plan.value("onlySnapshots").toBool(), false);

        model->cancel(cachesKey);
        QCOMPARE(phaseKind(*model, 0), QStringLiteral("idle"));
        // The back that is turning away still holds its plan; a confirm from it is ignored.
        model->confirm(cachesKey, plan);
        // Gives a removal that had wrongly started time to show itself. Checking at once could
        // pass too early.
        QTest::qWait(20);
        QCOMPARE(h.executors.builds, 0);
        QCOMPARE(phaseKind(*model, 0), QStringLiteral("idle"));
        // Keys that name no card do nothing.
        model->trash(QStringLiteral("group:logs"));
        // The previous key is well formed but has no card in this report. This one is not a key at
        // all.
        model->trash(QStringLiteral("nonsense"));
        QCOMPARE(phaseKind(*model, 0), QStringLiteral("idle"));
    }

    void aCardThatCleansTheDiskSendsItsBytesToTheHero()
    {
        OverviewHarness h({recommended("a", 10)});
        std::unique_ptr<OverviewModel> model(modelOver(h));
        h.scan->startScan();
        QTRY_VERIFY(h.settled() && model->cards()->count() == 1);
        model->trash(cachesKey);
        QTRY_COMPARE(phaseKind(*model, 0), QStringLiteral("confirming"));
        h.executors.immediate = true;
        model->confirm(cachesKey, model->cards()->cards()[0].phase.value("plan"));
        QTRY_COMPARE(h.executors.executor->calls.size(), std::size_t(1));
        // The executor has been called but has not answered, so the card is still cleaning and no
        // flight may have begun.
        QCOMPARE(phaseKind(*model, 0), QStringLiteral("cleaning"));
        QVERIFY(!model->hasFlight());
        // Attached before the answer is released, so the first state cannot slip past it.
        const FlightStates flight(*model);
        h.executors.executor->release(ActionOutcome{ActionOutcome::Deleted{10}});
        QTRY_COMPARE(phaseKind(*model, 0), QStringLiteral("finished"));
        QTRY_COMPARE(flight.seen.size(), 3);
        // The flight carries the 10 freed bytes under the card's key, lands, and is then cleared,
        // which makes three states.
        QCOMPARE(flight.seen, (QStringList{cachesKey + QStringLiteral(" 10 flying"), cachesKey + QStringLiteral(" 10 landed"),
                                           QStringLiteral("none")}));
    }

    void reduceMotionStartsNoFlight()
    {
        OverviewHarness h({recommended("a", 10)});
        std::unique_ptr<OverviewModel> model(modelOver(h));
        model->setReduceMotion(true);
        h.scan->startScan();
        QTRY_VERIFY(h.settled() && model->cards()->count() == 1);
        model->trash(cachesKey);
        QTRY_COMPARE(phaseKind(*model, 0), QStringLiteral("confirming"));
        model->confirm(cachesKey, model->cards()->cards()[0].phase.value("plan"));
        QTRY_COMPARE(h.executors.executor->calls.size(), std::size_t(1));
        // Records from before the answer, because a flight that had come and gone would not show
        // in hasFlight() at the end.
        const FlightStates flight(*model);
        h.executors.executor->release(ActionOutcome{ActionOutcome::Deleted{10}});
        QTRY_COMPARE(phaseKind(*model, 0), QStringLiteral("finished"));
        QVERIFY(!model->hasFlight());
        QCOMPARE(flight.seen, QStringList());
    }

    // The setters take any QObject, and one of another type leaves the model without a view model.
    // Its getters then report nothing, and card actions return without effect.
    void otherObjectsCountAsNoViewModel()
    {
        OverviewModel model;
        QObject stranger;
        model.setScan(&stranger);
        model.setActions(&stranger);
        QCOMPARE(model.scanObject(), nullptr);
        QCOMPARE(model.actionsObject(), nullptr);
        QVERIFY(!model.hasReport() && !model.hasFree() && model.accounting().isEmpty());
        model.trash(cachesKey);
        model.cancel(cachesKey);
    }
};

SORVALINE_APP_TEST_MAIN(OverviewModelTest)
#include "OverviewModelTest.moc"
