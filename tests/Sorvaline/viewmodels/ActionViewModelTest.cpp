/*
 * Drives ActionViewModel through batches, card runs, undos, confirmations and backup reminders,
 * with the executor, the safety net and the backup reading under the test's control. A Harness
 * builds a scan model over an in-memory item list, puts the action model on top and starts a first
 * scan, which the tests let settle before they act. An apply obtains an executor from the factory
 * and hands it one item at a time; release() gives the pending call its outcome and the model
 * carries on before release() returns, so state can be checked on the next line. A batch that ran
 * ends with a rescan on the thread pool, which is why many tests wait for settled() a second time.
 */
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/ScanItemList.h"

#include "actions/UseCheckRefusal.h"
#include "texts/Copy.h"
#include "texts/CopyDeveloperSources.h"

#include "TempDir.h"
#include "TestItems.h"
#include "ViewModelFakes.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// A settled state lasts, so a long bound costs nothing when it comes; Qt's default of 5 s runs out on a
// machine busy with a build.
constexpr int settleMs = 60000;

// The card of the source under which the harness lists its items.
const CardKey appCachesCard = CardKey::source(SourceID::appCaches);

// A fresh id each time keeps the records of one batch apart when an undo restores them.
ActionOutcome quarantined()
{
    QuarantineEntry entry;
    entry.id = QUuid::createUuid();
    return {ActionOutcome::Quarantined{entry}};
}

ActionOutcome archived()
{
    ArchiveEntry entry;
    entry.id = QUuid::createUuid();
    return {ActionOutcome::Archived{entry}};
}

// The irreversible flag makes apply() stop and ask for confirmation first. The test supplies the
// command's outcome through release().
ScanItem irreversibleItem(const QString& id)
{
    ScanItem item = makeItem(id, 10, ActionKind::command({"/usr/bin/rm", "x"}));
    item.irreversible = true;
    return item;
}

// Decimal, so 10 * GB is exactly the size from which a batch gets a backup reminder.
constexpr std::int64_t GB = 1'000'000'000;

// A page's list as the selection bar hands it over.
QVariant listed(const std::vector<ScanItem>& items)
{
    // Wrapping the list in a QVariant selects the overloads meant for the window, which return no
    // task to the caller.
    return QVariant::fromValue(ScanItemList{items});
}

// What one page lists, of every kind the selection bar tells apart.
std::vector<ScanItem> pageItems()
{
    // A size of 0 here stands for an unknown one, which turns the bar's headline into an "at
    // least" sentence.
    ScanItem unknown = irreversibleItem("image");
    unknown.size = 0;
    // "model", "cache", "image" and "sim" can be acted on. The others are there to be passed over
    // when selected: two locked ones, one for showing only, one direct delete and one whose
    // command is empty.
    return {makeItem("model", 4 * GB),
            recommended("cache", GB + GB / 2),
            lockedItem(makeItem("locked", 100)),
            lockedItem(makeItem("reason", 100), QStringLiteral("In use by Xcode.")),
            makeItem("show", 100, ActionKind::showOnly()),
            makeItem("direct", 100, ActionKind::directDelete()),
            makeItem("empty", 100, ActionKind::command({})),
            unknown,
            makeItem("sim", 2 * GB, ActionKind::quarantine(), std::nullopt, SourceID::simulators)};
}

// Keeps the order of the page, not of the ids. An id that matches nothing adds nothing, so
// {"none"} yields an empty page.
std::vector<ScanItem> only(const std::vector<ScanItem>& items, const QStringList& ids)
{
    std::vector<ScanItem> kept;
    for (const ScanItem& item : items)
        if (ids.contains(item.id))
            kept.push_back(item);
    return kept;
}

// Owns the fakes and both models. The backup port keeps a pointer to this harness, and the action
// model a reference to the scan model, so the destructor takes them down in a fixed order.
struct Harness {
    TempDir home;
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>(SourceID::appCaches);
    MemoryPreferences preferences;
    QThreadPool pool;
    ExecutorFactory executors;
    std::shared_ptr<FakeSafetyNet> safetyNet = std::make_shared<FakeSafetyNet>();
    int backupReads = 0;
    // With the first value false, as some tests set it, a large batch carries the reminder "Time
    // Machine is not set up."
    BackupStatus backupAnswer{true, std::nullopt, true};
    bool holdBackup = false;
    // One gate for each held backup read, in the order the reads began. A read stays suspended
    // until the test opens its gate.
    std::deque<std::shared_ptr<Gate<int>>> backupGates;
    std::unique_ptr<ScanViewModel> scan;
    std::unique_ptr<ActionViewModel> actions;

    explicit Harness(std::vector<ScanItem> items)
    {
        // The list has to be filled before the scan at the end of this constructor reads it.
        source->setItems(items);
        preferences.values[QStringLiteral("developerMode")] = false;
        ScanViewModel::Ports ports;
        ports.home = home.path();
        ports.layout = PlatformLayout::forLinux(home.path());
        ports.runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{source});
        scan = std::make_unique<ScanViewModel>(ports, preferences.ports(), &pool);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors.factory();
        actionPorts.readBackup = [this]() -> QCoro::Task<BackupStatus> {
            // Counted when a read begins, so a test can see one that is still held at its gate.
            ++backupReads;
            // Without a hold the coroutine runs straight to its answer, and an apply can reach its
            // question without the event loop.
            if (holdBackup) {
                auto gate = std::make_shared<Gate<int>>();
                backupGates.push_back(gate);
                co_await gate->opened;
            }
            co_return backupAnswer;
        };
        actionPorts.now = [] { return epoch(); };
        actionPorts.safetyNet = safetyNet;
        actions = std::make_unique<ActionViewModel>(*scan, actionPorts);
        // Started last, so that the action model is in place when the first report arrives.
        scan->startScan();
    }
    bool settled() const { return !scan->isScanning(); }
    ~Harness()
    {
        // The action model goes first because it refers to the scan model. Draining the pool
        // afterwards keeps the remaining members alive until the last scan job has ended.
        actions.reset();
        scan.reset();
        pool.waitForDone();
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class ActionViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoAppliesBeforeTheFirstWaitStartOneBatch()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // The factory now holds the executor back, which freezes the first apply in its preparing
        // stage, the window a second apply could slip through.
        h.executors.immediate = false;
        h.actions->setSelection({{"a", "b"}});

        auto first = h.actions->apply(items);
        auto second = h.actions->apply(items);
        // The second apply is finished at once: it found the model busy and started nothing.
        QVERIFY(second.isReady());
        QVERIFY(h.actions->isPreparing() && h.actions->isRunning() && h.actions->isBusy());
        QCOMPARE(h.executors.builds, 1);

        // Hands over the held executor. The batch goes on at once and issues the call for "a",
        // while "b" waits for its outcome.
        h.executors.release();
        QCOMPARE(int(h.executors.executor->calls.size()), 1);
        // No item done of two. The title names the item being worked on, not the last one
        // finished.
        QCOMPARE(h.actions->progress(), std::optional<ApplyProgress>(ApplyProgress{0, 2, "Item a"}));
        h.executors.executor->release(quarantined());
        QCOMPARE(int(h.executors.executor->calls.size()), 2);
        h.executors.executor->release(ActionFailure(ShellError::launchFailed("x")));

        QVERIFY(first.isReady());
        QCOMPARE(int(h.executors.executor->calls.size()), 2);
        QCOMPARE(h.executors.executor->calls[0].id, QStringLiteral("a"));
        QCOMPARE(h.executors.executor->calls[1].id, QStringLiteral("b"));
        QVERIFY(h.actions->rowStatus().at("a").is<RowStatus::Done>());
        QCOMPARE(h.actions->rowStatus().at("b"),
                 RowStatus::failed(QStringLiteral("The command could not start. Nothing was changed.")));
        // quarantined adds up bytes, here the 10 of "a", while failed counts items.
        QCOMPARE(h.actions->summary()->quarantined, std::int64_t(10));
        QCOMPARE(h.actions->summary()->failed, std::int64_t(1));
        QCOMPARE(h.actions->selection(), (ItemSelection{{"b"}})); // the failed one stays selected
        QVERIFY(!h.actions->isRunning() && !h.actions->isPreparing() && !h.actions->progress());
        QVERIFY(h.scan->isScanning()); // the rescan
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
    }

    // A removal refused because a process could not be read shows, on its row, the refusal with the
    // process named, so that the user knows what to close before trying again.
    void aRowRefusedForAProcessThatCouldNotBeReadNamesIt()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelection({{"a", "b"}});
        auto applying = h.actions->apply(items);
        // "a" is refused with a known process, so its sentence names bash and 4242. "b" is refused
        // without one and gets only the general sentence.
        h.executors.executor->release(ActionFailure(
            ActionError::locked(useCheckRefusal(UnknownReason::of(UnknownReason::Kind::process, 4242, "bash")))));
        h.executors.executor->release(ActionFailure(ActionError::locked(useCheckRefusal(std::nullopt))));
        QVERIFY(applying.isReady());
        QCOMPARE(h.actions->rowStatus().at("a"),
                 RowStatus::failed(QStringLiteral("Could not check whether something is using this. Nothing was "
                                                  "removed. Sorvaline may not look into \"bash\" (process 4242), "
                                                  "which may be using it. Close it and try again.")));
        QCOMPARE(h.actions->rowStatus().at("b"),
                 RowStatus::failed(QStringLiteral("Could not check whether something is using this. Nothing was removed.")));
        QCOMPARE(h.actions->summary()->failed, std::int64_t(2));
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
    }

    // A finished batch's statuses stand beside the report its rescan brings and go with the next one, so
    // an item put back and found again is not shown as moved. The summary and the selection stay, but the
    // summary counts a failure only while a row still gives its reason.
    void rowStatusesLastUntilTheReportAfterTheRescan()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelection({{"a", "b"}});
        auto apply = h.actions->apply(items);
        h.executors.executor->release(quarantined());
        h.executors.executor->release(ActionFailure(ShellError::launchFailed("x")));
        QVERIFY(apply.isReady());
        QVERIFY(h.scan->isScanning()); // the rescan
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // The batch's own rescan has brought its report by now, and both statuses are still there.
        QCOMPARE(h.actions->rowStatus().size(), std::size_t(2));
        QVERIFY(h.actions->rowStatus().at("b").is<RowStatus::Failed>());
        QCOMPARE(h.actions->summary()->failed, std::int64_t(1));

        // The spies are created after that first rescan, so they count only what the next report
        // changes.
        QSignalSpy changes(h.actions.get(), &ActionViewModel::rowStatusChanged);
        QSignalSpy summaries(h.actions.get(), &ActionViewModel::summaryChanged);
        // The source still lists both items, so "a" is found again and must not appear as already
        // moved.
        h.scan->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        QVERIFY(h.actions->rowStatus().empty());
        QCOMPARE(changes.count(), 1);
        // The summary changes once, because failed falls from 1 to 0 when the row of "b" loses its
        // reason. The 10 quarantined bytes stay.
        QCOMPARE(summaries.count(), 1);
        QCOMPARE(h.actions->summary()->failed, std::int64_t(0));
        QCOMPARE(h.actions->summary()->quarantined, std::int64_t(10));
        QCOMPARE(h.actions->selection(), (ItemSelection{{"b"}}));
    }

    // A failure whose row the rescan takes away keeps its reason in the summary, so the summary never
    // points to a row that is gone; a removal that changed something without taking effect (a Docker tag
    // went, the image stayed) is said in the summary, not counted as "not changed".
    void aReasonTheSummaryPointsToStaysInView()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20), makeItem("c", 30)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelection({{"a", "b", "c"}});
        auto apply = h.actions->apply(items);
        const QString gone = QStringLiteral("Docker did not remove it: Cannot connect to the Docker daemon.");
        const QString kept = QStringLiteral("Docker removed the tag run:1. Docker kept run:latest: a container uses it.");
        // The rescan after the batch no longer lists "a"; it waits until the batch's own summary is read.
        h.source->setItems({items[1], items[2]});
        h.source->setHold(true);
        // The second argument tells whether Docker changed something. With false, "a" counts as
        // failed; with true, "b" becomes a note instead; "c" fails in the plain way. That gives
        // two failures and one note.
        h.executors.executor->release(ActionFailure(ActionError::keptByDocker(gone, false)));
        h.executors.executor->release(ActionFailure(ActionError::keptByDocker(kept, true)));
        h.executors.executor->release(ActionFailure(ShellError::launchFailed("x")));
        QVERIFY(apply.isReady());
        QCOMPARE(h.actions->rowStatus().at("b"), RowStatus::failed(kept));
        QCOMPARE(h.actions->summary()->failed, std::int64_t(2));
        QCOMPARE(h.actions->summary()->notes, (std::vector<ActionSummary::Note>{{QStringLiteral("Item b"), kept}}));
        // Its reason moves into the summary; "c" keeps its row.
        h.source->setHold(false);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // "a" has no row any more, so the count drops from 2 to 1 and its reason is appended after
        // the note of "b".
        QCOMPARE(h.actions->summary()->failed, std::int64_t(1));
        QCOMPARE(h.actions->summary()->notes,
                 (std::vector<ActionSummary::Note>{{QStringLiteral("Item b"), kept}, {QStringLiteral("Item a"), gone}}));
        const QVariantMap shown = h.actions->summaryValue().toMap();
        // The window's form of the summary keeps the order of the notes, so index 1 is the one for
        // "a".
        QCOMPARE(shown.value(QStringLiteral("notes")).toList().value(1).toMap().value(QStringLiteral("sentence")).toString(), gone);
        // The next report takes the rows' reasons away, and with them the count; the notes stay.
        h.scan->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        QCOMPARE(h.actions->summary()->failed, std::int64_t(0));
        QCOMPARE(h.actions->summary()->notes.size(), std::size_t(2));
    }

    void twoConfirmsRunOneBatch()
    {
        const std::vector<ScanItem> items{irreversibleItem("i"), makeItem("q", 5)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        auto apply = h.actions->apply(items);
        // The task ends when the question is put; the batch itself waits for confirm().
        QVERIFY(apply.isReady());
        QVERIFY(h.actions->confirmRequest().has_value());
        // Only the irreversible item is listed in the question, although both items belong to the
        // batch.
        QCOMPARE(h.actions->confirmRequest()->irreversible.size(), std::size_t(1));
        QCOMPARE(h.backupReads, 0); // small batches read no backup status
        QVERIFY(h.actions->isBusy() && !h.actions->isPreparing());

        // Holding the executor back keeps the first confirm unfinished while the second one
        // arrives.
        h.executors.immediate = false;
        auto first = h.actions->confirm();
        auto second = h.actions->confirm();
        // The first confirm has already taken the request, so the second has nothing to start.
        QVERIFY(second.isReady());
        QCOMPARE(h.executors.builds, 1);
        h.executors.release();
        h.executors.executor->release(ActionOutcome{ActionOutcome::CommandRan{}});
        h.executors.executor->release(quarantined());
        QVERIFY(first.isReady());
        QCOMPARE(int(h.executors.executor->calls.size()), 2);
        // The confirmed flag is set per item. "i" was shown in the question and carries it; "q" is
        // reversible and runs without it.
        QVERIFY(h.executors.executor->calls[0].confirmed);
        QVERIFY(!h.executors.executor->calls[1].confirmed);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
    }

    void twoCardConfirmsRunOneBatch()
    {
        // "a" appears twice on purpose. It must count once, so the plan is for 10 + 20 = 30 bytes,
        // not 40.
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("a", 10), makeItem("b", 20)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        auto trash = h.actions->trashCard(appCachesCard, items);
        QVERIFY(trash.isReady());
        const ConfirmKind plan = ConfirmKind::regular(30, 7);
        QCOMPARE(h.actions->cardPhase(appCachesCard), CardPhase::confirming(plan));
        QCOMPARE(h.actions->cardJobs().at(appCachesCard).items.size(), std::size_t(2)); // one per id

        // A plan the card does not show is ignored.
        auto wrong = h.actions->confirmCard(appCachesCard, ConfirmKind::regular(30));
        QVERIFY(wrong.isReady());
        QVERIFY(h.actions->cardPhase(appCachesCard).is<CardPhase::Confirming>());

        h.executors.immediate = false;
        auto first = h.actions->confirmCard(appCachesCard, plan);
        auto second = h.actions->confirmCard(appCachesCard, plan);
        QVERIFY(second.isReady());
        QCOMPARE(h.executors.builds, 1);
        // A card's progress is in bytes: 0 of 30 now, and 10 of 30 once "a" is in quarantine.
        QCOMPARE(h.actions->cardPhase(appCachesCard), CardPhase::cleaning(0, 30));
        h.executors.release();
        h.executors.executor->release(quarantined());
        QCOMPARE(h.actions->cardPhase(appCachesCard), CardPhase::cleaning(10, 30));
        h.executors.executor->release(ActionOutcome{ActionOutcome::Deleted{20}});
        QVERIFY(first.isReady());
        QCOMPARE(int(h.executors.executor->calls.size()), 2);
        // Deleted bytes come first and quarantined ones second: 20 from "b" and 10 from "a".
        QCOMPARE(h.actions->cardPhase(appCachesCard), CardPhase::finished(Finish::mixed(20, 10), false));
        // Only the quarantined item left a record that can be restored; the deleted one offers no
        // undo.
        QCOMPARE(h.actions->cardJobs().at(appCachesCard).undo.size(), std::size_t(1));
        QVERIFY(!h.actions->summary()); // a card run keeps its summary to itself
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
    }

    void waitersResumeOnceEachInOrder()
    {
        const std::vector<ScanItem> items{makeItem("a", 10)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // With no batch running there is nothing to wait for, so the task is ready immediately.
        auto idle = h.actions->waitForBatch();
        QVERIFY(idle.isReady());

        auto apply = h.actions->apply(items);
        std::vector<int> resumed;
        // Kept in a named variable because a coroutine lambda reaches its captures through the
        // lambda object, which must therefore outlive both suspended waiters.
        auto waiter = [&](int n) -> QCoro::Task<> {
            QCoro::Task<> waiting = h.actions->waitForBatch();
            co_await waiting;
            resumed.push_back(n);
        };
        auto one = waiter(1);
        auto two = waiter(2);
        QVERIFY(resumed.empty());
        h.executors.executor->release(quarantined());
        // Both waiters have resumed before release() returned, in the order in which they began to
        // wait.
        QCOMPARE(resumed, std::vector<int>({1, 2}));
        QVERIFY(one.isReady() && two.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // Checked again after the rescan, so that a second resumption of either waiter would show.
        QCOMPARE(resumed, std::vector<int>({1, 2}));
    }

    void anUndoWhoseCardIsCancelledMeanwhileRestoresEveryRecord()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        auto trash = h.actions->trashCard(appCachesCard, items);
        // The plan has to equal the one the card shows, 10 + 20 = 30 bytes, or the confirm is
        // ignored.
        auto run = h.actions->confirmCard(appCachesCard, ConfirmKind::regular(30, 7));
        h.executors.executor->release(quarantined());
        h.executors.executor->release(quarantined());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        QCOMPARE(h.actions->cardPhase(appCachesCard), CardPhase::finished(Finish::quarantinedBytes(30), false));

        auto undo = h.actions->undoCard(appCachesCard);
        // Records are restored one at a time, so only the first call has been made here.
        QCOMPARE(h.safetyNet->restoreCalls.size(), std::size_t(1));
        QVERIFY(h.actions->isPreparing());
        // Cancelling removes the card's job at once, but the undo still goes on to the second
        // record.
        h.actions->cancelCard(appCachesCard);
        QVERIFY(h.actions->cardJobs().empty());
        // The first release finishes one record and starts the next, which the second release then
        // finishes.
        h.safetyNet->release();
        h.safetyNet->release();
        QCOMPARE(h.safetyNet->restoreCalls.size(), std::size_t(2));
        QVERIFY(h.actions->cardPhase(appCachesCard).is<CardPhase::Idle>());
        QTRY_VERIFY_WITH_TIMEOUT(undo.isReady(), settleMs);
        QVERIFY(!h.actions->isPreparing());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
    }

    // The kind of record decides where the failure message sends the user for what was not
    // restored.
    void anUndoThatStopsSaysWhereTheRestIs_data()
    {
        QTest::addColumn<bool>("archives");
        QTest::addColumn<QString>("rest");
        QTest::newRow("quarantine") << false << QStringLiteral("The rest is in Quarantine.");
        QTest::newRow("archives") << true << QStringLiteral("You can restore them from Archives.");
    }
    void anUndoThatStopsSaysWhereTheRestIs()
    {
        QFETCH(bool, archives);
        QFETCH(QString, rest);
        std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20), makeItem("c", 30)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        auto trash = h.actions->trashCard(appCachesCard, items);
        // 10 + 20 + 30 = 60 bytes; a plan with another sum would not start the run.
        auto run = h.actions->confirmCard(appCachesCard, ConfirmKind::regular(60, 7));
        for (int i = 0; i < 3; ++i)
            h.executors.executor->release(archives ? archived() : quarantined());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);

        auto undo = h.actions->undoCard(appCachesCard);
        // The first record is restored and the second meets a busy store, which ends the undo.
        h.safetyNet->release();
        h.safetyNet->release(ActionFailure(StoreOperationError::busy()));
        QCOMPARE(h.safetyNet->restoreCalls.size(), std::size_t(2)); // the third is not tried
        const QString expected = StoreOperationError::busy().errorDescription() + u' ' + rest;
        QCOMPARE(h.actions->cardPhase(appCachesCard), CardPhase::failed(expected));
        // The job is dropped although the card still shows the failure, so the phase does not
        // depend on a job being there.
        QVERIFY(h.actions->cardJobs().empty());
        QTRY_VERIFY_WITH_TIMEOUT(undo.isReady(), settleMs);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
    }

    void largeBatchesShareOneBackupReadUntilTheBatchEnds()
    {
        constexpr std::int64_t threshold = 10'000'000'000;
        const std::vector<ScanItem> big{makeItem("big", threshold)};
        Harness h(big);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.holdBackup = true;
        h.backupAnswer = BackupStatus{false, std::nullopt, true};

        // One byte below the threshold, so no backup status is read.
        auto small = h.actions->preloadBackupStatus({makeItem("s", threshold - 1)});
        QVERIFY(small.isReady());
        QCOMPARE(h.backupReads, 0);

        auto first = h.actions->preloadBackupStatus(big);
        // The second preload joins the read already under way, so the count stays at 1.
        auto second = h.actions->preloadBackupStatus(big);
        QCOMPARE(h.backupReads, 1);
        // While the answer is outstanding there is no reminder, even though the batch is large
        // enough.
        QVERIFY(!h.actions->selectionBackupReminder(big));
        // Opening the single gate completes both preloads, since they wait for the same read.
        h.backupGates.front()->open(0);
        QVERIFY(first.isReady() && second.isReady());
        QCOMPARE(h.actions->selectionBackupReminder(big), std::optional<QString>("Time Machine is not set up."));

        // A batch ends: the next preload reads afresh.
        h.holdBackup = false;
        auto apply = h.actions->apply(big);
        h.executors.executor->release(quarantined());
        QVERIFY(apply.isReady());
        // The end of a batch clears the stored status, so the next reminder does not rest on an
        // old answer.
        QVERIFY(!h.actions->backupStatus());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        auto again = h.actions->preloadBackupStatus(big);
        QCOMPARE(h.backupReads, 2);
    }

    // The threshold is inclusive: 9,999,999,999 bytes cause no read, and 10,000,000,000 cause one.
    void irreversibleBatchesOfTheThresholdCarryTheReminder_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("reads");
        QTest::newRow("just below") << qint64(9'999'999'999) << 0;
        QTest::newRow("exactly") << qint64(10'000'000'000) << 1;
    }
    void irreversibleBatchesOfTheThresholdCarryTheReminder()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, reads);
        ScanItem item = irreversibleItem("i");
        item.size = bytes;
        Harness h({item});
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.backupAnswer = BackupStatus{false, std::nullopt, true};
        auto apply = h.actions->apply({item});
        QVERIFY(apply.isReady());
        QCOMPARE(h.backupReads, reads);
        // The read is not held here, so its answer is already part of the request when the
        // question appears.
        QCOMPARE(h.actions->confirmRequest()->backupReminder,
                 reads ? std::optional<QString>("Time Machine is not set up.") : std::nullopt);
        h.actions->setConfirmRequest(std::nullopt); // the sheet's cancel
        QVERIFY(!h.actions->isBusy());
        // Answering with a cancel means the item never reached the executor.
        QVERIFY(h.executors.executor->calls.empty());
    }

    void anExecutorThatCannotStartEndsTheBatchWithoutRescan()
    {
        const std::vector<ScanItem> items{makeItem("a", 10)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // Makes the factory fail to deliver an executor, so the batch ends before its first item.
        h.executors.failure = ActionFailure(ShellError::launchFailed("x"));
        auto apply = h.actions->apply(items);
        QVERIFY(apply.isReady());
        QCOMPARE(h.actions->preparationError(),
                 std::optional<QString>("The actions could not start. Nothing was changed."));
        // The failure belongs to the whole batch and appears as the preparation error, not on a
        // row or in a summary. As nothing ran, no rescan follows either.
        QVERIFY(h.actions->rowStatus().empty() && !h.actions->summary() && !h.actions->isRunning());
        QVERIFY(!h.scan->isScanning());
    }

    void itemsChangedSinceTheScanAreNotRun()
    {
        const ScanItem a = makeItem("a", 10);
        Harness h({a});
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // The same id as in the report but with another action, so the item no longer matches what
        // the scan found.
        ScanItem nowArchive = a;
        nowArchive.action = ActionKind::archive();
        // The rescan, which drops the row of "gone", waits until the batch's own summary is read.
        h.source->setHold(true);
        // "a" differs from the report and "gone" is not in it. Both count as failed without a call
        // to the executor.
        auto apply = h.actions->apply({nowArchive, makeItem("gone", 1)});
        QVERIFY(apply.isReady());
        QVERIFY(h.executors.executor->calls.empty());
        QCOMPARE(h.actions->rowStatus().at("a"), RowStatus::failed(ApplyText::changedNothingDone()));
        QCOMPARE(h.actions->summary()->failed, std::int64_t(2));
        h.source->setHold(false);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // "a" is still listed and keeps its row; "gone" has lost its own, so the count falls from
        // 2 to 1.
        QCOMPARE(h.actions->summary()->failed, std::int64_t(1));
    }

    void theBarsApplyRunsTheSelectedOfTheListedItems()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20), makeItem("c", 30)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // "elsewhere" is selected but not in the list, and "b" is listed but not selected; neither
        // may run.
        h.actions->setSelection({{"a", "c", "elsewhere"}});
        // This overload filters the list by the selection. The one taking a vector runs the items
        // it is given whatever the selection, as twoConfirmsRunOneBatch relies on.
        h.actions->apply(listed(items));
        QCOMPARE(int(h.executors.executor->calls.size()), 1);
        h.executors.executor->release(quarantined());
        QCOMPARE(int(h.executors.executor->calls.size()), 2);
        h.executors.executor->release(quarantined());
        QCOMPARE(h.executors.executor->calls[0].id, QStringLiteral("a"));
        QCOMPARE(h.executors.executor->calls[1].id, QStringLiteral("c"));
        // This overload returns no task to check, so the end is read from the scan and the busy
        // flag together.
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy(), settleMs);
    }

    // The page whose bar applied is where the apply's status belongs, whatever that page lists after it.
    void theApplyRemembersThePageItCameFrom()
    {
        const std::vector<ScanItem> items{makeItem("a", 10), makeItem("b", 20)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        QCOMPARE(h.actions->applyPlace(), QString());
        QSignalSpy placeChanged(h.actions.get(), &ActionViewModel::applyPlaceChanged);
        h.actions->setSelection({{"a"}});
        h.actions->applyFrom(QStringLiteral("developerAgents"), listed(items));
        QCOMPARE(h.actions->applyPlace(), QStringLiteral("developerAgents"));
        // Read by name as well, the way the window binds to it.
        QCOMPARE(h.actions->property("applyPlace").toString(), QStringLiteral("developerAgents"));
        QCOMPARE(placeChanged.size(), 1);
        QCOMPARE(int(h.executors.executor->calls.size()), 1);
        h.executors.executor->release(quarantined());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy() && h.actions->summary().has_value(), settleMs);
        // The place outlives the batch and its rescan, because the summary still has to appear on
        // that page.
        QCOMPARE(h.actions->applyPlace(), QStringLiteral("developerAgents"));

        h.actions->setSelection({{"b"}});
        h.actions->applyFrom(QStringLiteral("systemData"), listed(items));
        QCOMPARE(h.actions->applyPlace(), QStringLiteral("systemData"));
        // One signal for each page that applied; the end of the first batch did not reset the
        // place in between.
        QCOMPARE(placeChanged.size(), 2);
        h.executors.executor->release(quarantined());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy(), settleMs);
    }

    // The window calls through the meta-object: an apply reaches the model only with the page it came
    // from, so no apply runs whose progress and summary no page shows.
    void theWindowAppliesOnlyFromAPage()
    {
        const std::vector<ScanItem> items{makeItem("a", 10)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelection({{"a"}});
        // The refused call logs this warning. Announcing it also makes the test fail if the
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method.*apply")));
        // The C++ method exists, but it is not invokable by name, so the call returns false and
        // nothing runs.
        QVERIFY(!QMetaObject::invokeMethod(h.actions.get(), "apply", Q_ARG(QVariant, listed(items))));
        QVERIFY(h.executors.executor->calls.empty());
        QCOMPARE(h.actions->applyPlace(), QString());
        QVERIFY(QMetaObject::invokeMethod(h.actions.get(), "applyFrom", Q_ARG(QString, QStringLiteral("developerAgents")),
                                          Q_ARG(QVariant, listed(items))));
        QCOMPARE(int(h.executors.executor->calls.size()), 1);
        QCOMPARE(h.actions->applyPlace(), QStringLiteral("developerAgents"));
        h.executors.executor->release(quarantined());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy(), settleMs);
    }

    void theSheetsAnswersGoToTheModelThatAsked()
    {
        const std::vector<ScanItem> items{irreversibleItem("i")};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelection({{"i"}});
        h.actions->apply(listed(items));
        QVERIFY(h.actions->confirmRequest().has_value());
        // Cancelling ends the waiting batch altogether, so the same selection can be applied again
        // below.
        h.actions->cancelConfirm();
        QVERIFY(!h.actions->confirmRequest() && !h.actions->isBusy());
        QVERIFY(h.executors.executor->calls.empty());

        h.actions->apply(listed(items));
        QVERIFY(h.actions->confirmRequest().has_value());
        // Takes the request away and starts the batch, without giving the caller a task to await.
        h.actions->startConfirm();
        QVERIFY(!h.actions->confirmRequest());
        QCOMPARE(int(h.executors.executor->calls.size()), 1);
        QVERIFY(h.executors.executor->calls[0].confirmed);
        h.executors.executor->release(ActionOutcome{ActionOutcome::CommandRan{}});
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy(), settleMs);
    }

    void aModelGoneMidBatchNeverResumesIntoIt()
    {
        const std::vector<ScanItem> items{makeItem("a", 10)};
        Harness h(items);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelection({{"a"}});
        h.actions->apply(listed(items));
        QCOMPARE(int(h.executors.executor->calls.size()), 1);
        // Remembered so that a rescan that starts and ends unnoticed would still show in the
        // count.
        const int scans = h.source->scans();
        // The model is destroyed while the call for "a" still waits for its outcome. The executor
        // stays, as the harness holds it too.
        h.actions.reset();
        // The action finishes after its model has gone: no row, no summary, no rescan.
        h.executors.executor->release(quarantined());
        // Runs the event loop for a moment, so that a late rescan would have time to start.
        QTest::qWait(50);
        QVERIFY(!h.scan->isScanning());
        QCOMPARE(h.source->scans(), scans);
    }

    void theBarsAnswersCountOnlyTheSelectedOfTheListedItems_data()
    {
        QTest::addColumn<QStringList>("shown"); // empty: the whole page
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("bytes");
        QTest::addColumn<SelectionHeadline>("headline");
        QTest::addColumn<bool>("recommendable");
        QTest::addColumn<QString>("note");
        const SelectionHeadline nothing = SelectionHeadline::sentence(QStringLiteral("Nothing selected"));
        const QString simulatorNote = Copy::simulatorQuarantineNote();
        QTest::newRow("nothing selected") << QStringList() << QStringList() << 0 << 0.0 << nothing << true << QString();
        QTest::newRow("other pages' and inactionable ids")
            << QStringList() << QStringList{"locked", "reason", "show", "direct", "empty", "elsewhere"} << 0 << 0.0
            << nothing << true << QString();
        // "locked" is left out, so two items count: 4 GB + 1.5 GB = 5.5 GB.
        QTest::newRow("known sizes are counted")
            << QStringList() << QStringList{"model", "cache", "locked"} << 2 << double(5 * GB + GB / 2)
            << SelectionHeadline::counted(QStringLiteral("Selected: 2 items"), 5 * GB + GB / 2) << true << QString();
        // "image" has no known size. It counts as an item, but only the 4 GB of "model" are
        // summed, hence "at least".
        QTest::newRow("an unknown size makes a sentence")
            << QStringList() << QStringList{"image", "model"} << 2 << double(4 * GB)
            << SelectionHeadline::sentence(QStringLiteral("Selected: 2 items, at least ") + Copy::formatBytes(4 * GB))
            << true << QString();
        QTest::newRow("a simulator in quarantine brings its note")
            << QStringList() << QStringList{"sim"} << 1 << double(2 * GB)
            << SelectionHeadline::counted(QStringLiteral("Selected: 1 item"), 2 * GB) << true << simulatorNote;
        // "cache" is selected but not on the shown page, so only "model" counts. Whether something
        // can be recommended depends on the list, which lacks "cache", and not on the selection.
        QTest::newRow("nothing recommendable listed")
            << QStringList{"model", "show", "sim"} << QStringList{"cache", "model"} << 1 << double(4 * GB)
            << SelectionHeadline::counted(QStringLiteral("Selected: 1 item"), 4 * GB) << false << QString();
        // An id that matches nothing yields an empty page; leaving the list itself empty would
        // mean the whole page.
        QTest::newRow("an empty list") << QStringList{"none"} << QStringList{"model"} << 0 << 0.0 << nothing << false
                                       << QString();
    }
    void theBarsAnswersCountOnlyTheSelectedOfTheListedItems()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, selected);
        QFETCH(int, count);
        QFETCH(double, bytes);
        QFETCH(SelectionHeadline, headline);
        QFETCH(bool, recommendable);
        QFETCH(QString, note);
        const std::vector<ScanItem> page = shown.isEmpty() ? pageItems() : only(pageItems(), shown);
        // The scan reports the full page even when the row shows part of it, so the difference
        // comes from the list handed over.
        Harness h(pageItems());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.actions->setSelectionIDs(selected);

        const SelectionSummary answers = h.actions->selectionSummary(listed(page));
        QCOMPARE(answers.count(), count);
        QCOMPARE(answers.bytes(), bytes);
        QCOMPARE(answers.headline, headline);
        QCOMPARE(answers.hasRecommendable, recommendable);
        QCOMPARE(answers.simulatorNote, note);
        QCOMPARE(answers.backupReminder, QString());
        // The bar's apply runs exactly the items counted here.
        h.actions->apply(listed(page));
        // The row with "image" includes an irreversible item, so its apply stops at a question
        // that has to be answered first.
        if (h.actions->confirmRequest())
            h.actions->startConfirm();
        // One call at most is pending, even when two items are selected.
        QCOMPARE(int(h.executors.executor->calls.size()), count ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            // The latest call is the one for item i, because each release lets the next item
            // start.
            QCOMPARE(h.executors.executor->calls.back().id, answers.selected[std::size_t(i)].id);
            h.executors.executor->release(quarantined());
        }
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy(), settleMs);
    }

    void selectRecommendedAddsTheListedOnesAndAnnouncesOnlyAChange()
    {
        const std::vector<ScanItem> page{makeItem("model", 4 * GB), recommended("cache", GB),
                                         makeItem("previews", GB, ActionKind::removeRegenerable(comesBackPattern))};
        Harness h(page);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // "model" is not recommended and "elsewhere" is not listed. Both must survive, since
        // recommending adds to the selection and does not replace it.
        h.actions->setSelectionIDs({"model", "elsewhere"});
        QSignalSpy changes(h.actions.get(), &ActionViewModel::selectionChanged);
        QSignalSpy revisions(h.actions.get(), &ActionViewModel::selectionRevisionChanged);
        // Adds "cache" and also "previews", whose action says that its content comes back. The ids
        // are then read in alphabetical order.
        h.actions->selectRecommended(listed(page));
        QCOMPARE(h.actions->selectionIDs(), (QStringList{"cache", "elsewhere", "model", "previews"}));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(revisions.count(), 1);
        // Everything recommended is selected already, so no further signal is sent.
        h.actions->selectRecommended(listed(page));
        QCOMPARE(changes.count(), 1);
        // Another page's list adds its own recommended items only.
        h.actions->selectRecommended(listed({recommended("other", 1)}));
        QCOMPARE(h.actions->selectionIDs(), (QStringList{"cache", "elsewhere", "model", "other", "previews"}));
    }

    void theBarsBackupReminderFollowsTheLoadedStatus()
    {
        // Exactly at the threshold, the smallest size for which a reminder can appear.
        const std::vector<ScanItem> page{makeItem("big", 10 * GB)};
        Harness h(page);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        h.holdBackup = true;
        h.backupAnswer = BackupStatus{false, std::nullopt, true};
        h.actions->setSelectionIDs({"big"});
        // Created after the selection is set, so it counts only the revision caused by the status.
        QSignalSpy revisions(h.actions.get(), &ActionViewModel::selectionRevisionChanged);
        h.actions->preloadBackupStatus(listed(page));
        QCOMPARE(h.backupReads, 1);
        QCOMPARE(h.actions->selectionSummary(listed(page)).backupReminder, QString());
        h.backupGates.front()->open(0);
        // The selection itself did not change. The revision goes up so that the bar asks for its
        // summary again and picks up the reminder.
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(h.actions->selectionSummary(listed(page)).backupReminder, QStringLiteral("Time Machine is not set up."));
        // Below the threshold there is none, status or not.
        h.actions->setSelectionIDs({});
        QCOMPARE(h.actions->selectionSummary(listed(page)).backupReminder, QString());
    }

    void theApplyStatusReadsAsPlainValues()
    {
        const std::vector<ScanItem> page{makeItem("a", 10), makeItem("b", 20)};
        Harness h(page);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        // An invalid QVariant tells the window that there is nothing to show.
        QVERIFY(!h.actions->progressValue().isValid() && !h.actions->summaryValue().isValid());
        h.actions->setSelectionIDs({"a", "b"});
        h.actions->apply(listed(page));
        QCOMPARE(h.actions->progressValue().toMap(),
                 (QVariantMap{{"completed", 0}, {"total", 2}, {"currentTitle", QStringLiteral("Item a")}}));
        // The deletion worked and only its log entry failed. Its 10 bytes therefore count as
        // deleted, and the title goes to notLogged instead of raising failed.
        h.executors.executor->release(ActionFailure(ActionError::logFailed(ActionOutcome{ActionOutcome::Deleted{10}})));
        h.executors.executor->release(ActionFailure(ShellError::launchFailed("x")));
        QVERIFY(!h.actions->progressValue().isValid());
        const QVariantMap summary = h.actions->summaryValue().toMap();
        QCOMPARE(summary.value("deleted").toDouble(), 10.0);
        QCOMPARE(summary.value("failed").toDouble(), 1.0);
        QCOMPARE(summary.value("notLogged").toStringList(), QStringList{"Item a"});
        QTRY_VERIFY_WITH_TIMEOUT(h.settled() && !h.actions->isBusy(), settleMs);
        h.actions->dismissApplyStatus();
        QVERIFY(!h.actions->summaryValue().isValid());

        // A second harness, because this path needs a factory that fails from its first batch.
        Harness refused(page);
        QTRY_VERIFY_WITH_TIMEOUT(refused.settled(), settleMs);
        refused.executors.failure = ActionFailure(ShellError::launchFailed("x"));
        refused.actions->setSelectionIDs({"a"});
        refused.actions->apply(listed(page));
        QCOMPARE(refused.actions->preparationErrorText(), QStringLiteral("The actions could not start. Nothing was changed."));
        // Dismissing clears the preparation error as well as a summary.
        refused.actions->dismissApplyStatus();
        QCOMPARE(refused.actions->preparationErrorText(), QString());
    }

    void aPropertyNotifiesOnlyWhenItsValueChanges()
    {
        Harness h({makeItem("a", 10)});
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), settleMs);
        QSignalSpy selection(h.actions.get(), &ActionViewModel::selectionChanged);
        QSignalSpy busy(h.actions.get(), &ActionViewModel::isBusyChanged);
        h.actions->setSelection({{"a"}});
        // The same value again, so the count stays at 1.
        h.actions->setSelection({{"a"}});
        QCOMPARE(selection.count(), 1);
        h.actions->cancelCard(appCachesCard); // idle stays idle
        QCOMPARE(busy.count(), 0);
        // A report that no longer has the item drops it from the selection.
        h.actions->handleScanReport(reportOf({}));
        // Two signals: the one from setting "a", and the one from the report that no longer has
        // it.
        QCOMPARE(selection.count(), 2);
        QVERIFY(h.actions->selection().ids.isEmpty());
        // An interrupted report leaves the selection alone.
        h.actions->setSelection({{"x"}});
        // The second argument marks the report as interrupted. Its list may be incomplete, so the
        // absence of "x" does not prove that the item is gone.
        h.actions->handleScanReport(reportOf({}, true));
        QCOMPARE(h.actions->selection(), (ItemSelection{{"x"}}));
    }
};

QTEST_GUILESS_MAIN(ActionViewModelTest)
#include "ActionViewModelTest.moc"
