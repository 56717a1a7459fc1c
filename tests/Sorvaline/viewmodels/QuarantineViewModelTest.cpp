/*
 * Tests the model behind the quarantine page against a fake store whose calls can be held back and
 * released one by one. The tests fill the store's lists, load, act and compare the model's rows,
 * byte totals and messages. A load reads the quarantine and then the archives, and a restore or
 * purge is normally followed by such a load, so a gated test has to release the calls in that
 * order. With gating off, calls finish at once. Further tests check the notice sentences and the
 * day arithmetic behind days left and wake-ups.
 */
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/QuarantineAgeChange.h"
#include "viewmodels/QuarantineViewModel.h"

#include "vocabulary/DisplayTexts.h"
#include "testing/GatedSafetyNet.h"
#include "texts/CopyActions.h"
#include "AppTestMain.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace sorvaline;
using namespace sorvaline::testing;

namespace {

// A fixed moment in UTC, used as the moved or created time of the entries below, so that adding
// days is plain arithmetic without clock changes.
const QDateTime start(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// Each call makes a new random id, so a test that names an entry later must keep the returned
// value.
QuarantineEntry entry(const QString& title, qint64 bytes, QuarantineEntryState state = QuarantineEntryState::committed)
{
    QuarantineEntry e;
    e.id = QUuid::createUuid();
    e.title = title;
    e.bytes = bytes;
    e.movedAt = start;
    e.state = state;
    return e;
}

ArchiveEntry archive(const QString& title, ArchiveEntryState state = ArchiveEntryState::committed)
{
    ArchiveEntry e;
    e.id = QUuid::createUuid();
    e.title = title;
    e.createdAt = start;
    e.archiveURL = "/archives/" + title.toStdString();
    e.bytesAfter = 10;
    e.state = state;
    return e;
}

QStringList titles(const std::vector<QuarantineEntry>& entries)
{
    QStringList result;
    for (const auto& e : entries)
        result.append(e.title);
    return result;
}

QStringList committedTitles(const std::vector<QuarantineEntry>& entries)
{
    QStringList result;
    for (const auto& e : entries) {
        if (e.state == QuarantineEntryState::committed)
            result.append(e.title);
    }
    return result;
}

// Lets one load through: its quarantine read, then its archive read.
void releaseLoad(GatedSafetyNet& net)
{
    // The archive read is issued only once the quarantine read has ended, so the reverse order
    // would find no archive call of this load to release.
    net.release(QStringLiteral("quarantine"));
    net.release(QStringLiteral("archives"));
}

} // namespace

class QuarantineViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aStoresAnnouncementReloadsTheLists()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        SafetyNetChanges changes;
        QuarantineViewModel model(net);
        model.follow(changes);
        QSignalSpy entriesChanged(&model, &QuarantineViewModel::entriesChanged);
        net->quarantine = {entry("moved", 5)};
        net->archives = {archive("zipped")};
        changes.announce();
        QTRY_COMPARE(titles(model.entryValues()), QStringList{QStringLiteral("moved")});
        QCOMPARE(model.archiveValues().size(), std::size_t(1));
        QCOMPARE(model.quarantinedBytes(), qint64(5));
        QVERIFY(entriesChanged.count() > 0);
        QCOMPARE(net->calls, (QStringList{QStringLiteral("quarantine"), QStringLiteral("archives")}));
    }

    void aModelGoneMidLoadReadsNoFurther()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        auto model = std::make_unique<QuarantineViewModel>(net);
        model->startLoad();
        QCOMPARE(net->waiting(QStringLiteral("quarantine")), 1);
        model.reset();
        // The read answers after the model is destroyed. Whatever continues from it must notice
        // that and stop, touching no member and starting no archive read.
        net->release(QStringLiteral("quarantine"));
        QCOMPARE(net->waiting(QStringLiteral("archives")), 0);
        QCOMPARE(net->calls, QStringList{QStringLiteral("quarantine")});
    }

    void loadSplitsStatesAndKeepsTheStoresOrder()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        // Committed entries are listed in the order given, the incomplete one goes to its own
        // list, and the pending one to neither. Only b and a count toward the total: 5 + 3 = 8,
        // not the 24 of all four.
        net->quarantine = {entry("b", 5), entry("pending", 7, QuarantineEntryState::pending), entry("a", 3),
                           entry("half", 9, QuarantineEntryState::incomplete)};
        net->archives = {archive("zip"), archive("broken", ArchiveEntryState::incomplete),
                         archive("busy", ArchiveEntryState::restoring)};
        QuarantineViewModel model(net);
        // Before the first load it is not known whether the quarantine is empty, so the empty page
        // must not show yet.
        QVERIFY(!model.showsEmptyQuarantine());
        auto loading = model.load();
        QVERIFY(loading.isReady());
        QCOMPARE(titles(model.entryValues()), (QStringList{"b", "a"}));
        QCOMPARE(titles(model.incompleteValues()), QStringList{"half"});
        // Three archives went in, but the one being restored is in neither list, which leaves one
        // in each.
        QCOMPARE(model.archiveValues().size(), 1u);
        QCOMPARE(model.incompleteArchiveValues().size(), 1u);
        QCOMPARE(model.entryList()->rowCount(), 2);
        QCOMPARE(model.archiveList()->rows()[0].revealPath, QStringLiteral("/archives/zip"));
        // Neither pending nor incomplete entries count.
        QCOMPARE(model.quarantinedBytes(), qint64(8));
        QCOMPARE(model.inQuarantineText(), QStringLiteral("In quarantine: ") + formatByteCount(8));
        QCOMPARE(model.freesIfEmptiedText(), QStringLiteral("Frees if emptied now: ") + formatByteCount(8));
        QVERIFY(model.quarantineLoaded() && model.archivesLoaded());
        QVERIFY(!model.showsEmptyQuarantine());
        QVERIFY(model.notes().isEmpty());
    }

    void anEntryWhoseEmptyingStoppedIsListedToBeEmptiedButNotRestored()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        net->quarantine = {entry("whole", 5), entry("stopped", 2, QuarantineEntryState::purging)};
        QuarantineViewModel model(net);
        auto loading = model.load();
        QVERIFY(loading.isReady());
        // An entry in the purging state stays in the main list, since what is left of it still
        // takes space and can be emptied. Only the restorable flag and the note set it apart from
        // a whole one.
        QCOMPARE(titles(model.entryValues()), (QStringList{"whole", "stopped"}));
        const auto& rows = model.entryList()->rows();
        QVERIFY(rows[0].restorable);
        QVERIFY(rows[0].note.isEmpty());
        QVERIFY(!rows[1].restorable);
        QCOMPARE(rows[1].note, Copy::emptyingStoppedPartWay());
        QCOMPARE(model.entryList()->data(model.entryList()->index(1), SafetyNetRowList::RestorableRole), QVariant(false));
        // What is left counts, and Empty Now asks for it too.
        QCOMPARE(model.quarantinedBytes(), qint64(7));
        model.requestEmpty();
        QVERIFY(model.answerEmptyNow());
        QTRY_VERIFY(model.entryValues().empty());
    }

    void aFailedReadShowsItsErrorAndNeverAnEmptyList()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->archives = {archive("zip")};
        QuarantineViewModel model(net);
        auto first = model.load();
        const ActionFailure unreadable = QuarantineError(QuarantineError::Kind::manifestUnreadable);
        net->release(QStringLiteral("quarantine"), unreadable);
        // A failed quarantine read does not end the load: the archives are still read and shown.
        net->release(QStringLiteral("archives"));
        QVERIFY(first.isReady());
        QVERIFY(!model.quarantineLoaded());
        QVERIFY(!model.showsEmptyQuarantine());
        QCOMPARE(model.archiveValues().size(), 1u);
        QCOMPARE(model.notes(), QStringList{actionErrorMessage(unreadable)});

        // The archive read failing empties only the archives, and says so rather than "nothing archived".
        QSignalSpy empty(&model, &QuarantineViewModel::showsEmptyQuarantineChanged);
        auto second = model.load();
        const ActionFailure archiveBroken = ArchiveError(ArchiveError::Kind::manifestUnreadable);
        // This read succeeds with no entries, so the empty page may show now, and the first load's
        // error is gone.
        net->release(QStringLiteral("quarantine"));
        net->release(QStringLiteral("archives"), archiveBroken);
        QVERIFY(second.isReady());
        QVERIFY(model.quarantineLoaded() && model.showsEmptyQuarantine());
        QCOMPARE(empty.count(), 1);
        QVERIFY(!model.archivesLoaded());
        QVERIFY(model.archiveValues().empty());
        QCOMPARE(model.loadError(), std::optional<QString>(actionErrorMessage(archiveBroken)));
    }

    void aRestoreOntoAnOccupiedPlaceSaysWhyAndKeepsTheEntry()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        const QuarantineEntry kept = entry("kept", 4);
        net->quarantine = {kept};
        QuarantineViewModel model(net);
        auto loading = model.load();
        net->gated = true;
        auto restoring = model.restore(kept.id);
        QVERIFY(model.isWorking());
        // A second run while the first works does nothing at all.
        const int callsBefore = int(net->calls.size());
        // Ready at once and without a store call: while one restore works, another is turned away
        // instead of queued.
        auto ignored = model.restore(kept.id);
        QVERIFY(ignored.isReady());
        QCOMPARE(int(net->calls.size()), callsBefore);

        const ActionFailure occupied = QuarantineError(QuarantineError::Kind::restoreTargetExists, QStringLiteral("/home/u/kept"));
        net->release(QStringLiteral("restore"), occupied);
        // The store has refused, but the run is not over until the reload is done. Until then the
        // model counts as working and holds back the message, so the outcome appears together with
        // a fresh list.
        QVERIFY(model.isWorking());
        QVERIFY(!model.message());
        releaseLoad(*net);
        QVERIFY(restoring.isReady());
        QVERIFY(!model.isWorking());
        QCOMPARE(model.message(), std::optional<QString>(actionErrorMessage(occupied)));
        QCOMPARE(titles(model.entryValues()), QStringList{"kept"});
        // A restore turns row animation on, even a refused one; an expired purge turns it off.
        QVERIFY(model.animatesEntryChanges());
    }

    void restoreMessagesNameWhatWasRecreatedAndLeftBehind()
    {
        // The opening depends on the folder count: 0 gives the plain word, 3 the sentence that
        // names the count. An archive folder left behind adds its own sentences, and the advice to
        // scan again closes each variant.
        QCOMPARE(SafetyNetNotices::restoreMessage(0, false), QStringLiteral("Restored. Scan again to update the totals."));
        QCOMPARE(SafetyNetNotices::restoreMessage(3, false),
                 Copy::restoredFoldersRecreated(3) + QStringLiteral(" Scan again to update the totals."));
        QCOMPARE(SafetyNetNotices::restoreMessage(0, true),
                 QStringLiteral("Restored. The archive folder could not be removed. It still takes space. "
                                "Scan again to update the totals."));
    }

    void purgeNoticesNameEachReasonOnce()
    {
        const qint64 gigabyte = 1'000'000'000;
        // Two entries are removed and two skipped for the same reason on different paths. The
        // reason must appear once, not once per skipped entry.
        const QuarantinePurgeReport report{gigabyte, {QUuid::createUuid(), QUuid::createUuid()},
                                           {{QUuid::createUuid(), QuarantinePurgeSkipReason::diskNotConnected, "/a"},
                                            {QUuid::createUuid(), QuarantinePurgeSkipReason::diskNotConnected, "/b"}}};
        const QString reason = message(QuarantinePurgeSkipReason::diskNotConnected);
        QCOMPARE(SafetyNetNotices::emptyNotice(report), QStringLiteral("Freed ") + formatByteCount(gigabyte)
                                                            + QStringLiteral(". ") + reason
                                                            + QStringLiteral(" Scan again to update the totals."));
        QuarantinePurgeReport nothingRemoved = report;
        // Only the ids are cleared; the report still carries a billion bytes. The Freed sentence
        // is gone all the same, so it depends on the removed entries and not on the byte count.
        nothingRemoved.removedEntryIDs.clear();
        QCOMPARE(SafetyNetNotices::emptyNotice(nothingRemoved), reason + QStringLiteral(" Scan again to update the totals."));
        QCOMPARE(SafetyNetNotices::emptyNotice({}), QStringLiteral("Scan again to update the totals."));
        // The deletion did happen even though the list was not saved, so the freed bytes are named
        // first, then the unsaved list, then the skip reason.
        QCOMPARE(SafetyNetNotices::listNotSavedNotice(report),
                 QStringLiteral("Freed ") + formatByteCount(gigabyte) + QStringLiteral(". ")
                     + Copy::quarantineDeletedListUnsaved() + u' ' + reason
                     + QStringLiteral(" Scan again to update the totals."));
    }

    void emptyNowSparesWhatArrivedAfterTheQuestion()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        const QuarantineEntry first = entry("first", 6);
        net->quarantine = {first};
        QuarantineViewModel model(net);
        auto loading = model.load();
        // Asking fixes the ids and the sum the question is about, so entries that arrive later
        // cannot make it grow.
        model.requestEmpty();
        QVERIFY(model.hasEmptyConfirmation());
        QCOMPARE(model.emptyConfirmation()->bytes, qint64(6));
        QCOMPARE(model.pendingEmptyMessage(), QuarantineViewModel::emptyConfirmationMessage(6));

        // Another window quarantines something, and this page reloads, before the user answers.
        const QuarantineEntry arrived = entry("arrived", 50);
        net->quarantine.push_back(arrived);
        auto reloading = model.load();
        // The page total takes in the new entry, 6 + 50 = 56, while the open question still names
        // 6.
        QCOMPARE(model.quarantinedBytes(), qint64(56));
        QCOMPARE(model.emptyConfirmation()->bytes, qint64(6));

        auto emptying = model.confirmEmpty();
        QVERIFY(emptying && emptying->isReady());
        QVERIFY(!model.hasEmptyConfirmation());
        // Only the id named in the question goes to the store. Purging whatever is present at
        // answer time would delete an entry the user was not asked about.
        QCOMPARE(net->purgedIDs.back(), QSet<QUuid>{first.id});
        QCOMPARE(titles(net->quarantine), QStringList{"arrived"});
        QCOMPARE(titles(model.entryValues()), QStringList{"arrived"});
        QCOMPARE(model.message(), std::optional<QString>(QStringLiteral("Freed ") + formatByteCount(6)
                                                         + QStringLiteral(". Scan again to update the totals.")));
    }

    // The question says what its answer deletes: when entries it named leave the store before the
    // answer (restored elsewhere, purged as expired), it counts only those left, or goes.
    void aPendingQuestionFollowsTheEntriesItNamed_data()
    {
        // Titles removed from the store while the question is open. The entries hold 6 and 50
        // bytes: losing the first leaves 50 to ask about, losing both leaves nothing.
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<bool>("stillAsks");
        QTest::addColumn<qint64>("namedBytes");
        QTest::newRow("one of two gone") << QStringList{"first"} << true << qint64(50);
        QTest::newRow("both gone") << QStringList{"first", "second"} << false << qint64(0);
        QTest::newRow("none gone") << QStringList{} << true << qint64(56);
    }
    void aPendingQuestionFollowsTheEntriesItNamed()
    {
        QFETCH(QStringList, gone);
        QFETCH(bool, stillAsks);
        QFETCH(qint64, namedBytes);
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        net->quarantine = {entry("first", 6), entry("second", 50)};
        QuarantineViewModel model(net);
        auto loading = model.load();
        model.requestEmpty();
        QCOMPARE(model.emptyConfirmation()->bytes, qint64(56));
        QSignalSpy asked(&model, &QuarantineViewModel::emptyConfirmationChanged);

        std::erase_if(net->quarantine, [&](const QuarantineEntry& e) { return gone.contains(e.title); });
        auto reloading = model.load();
        QCOMPARE(model.hasEmptyConfirmation(), stillAsks);
        // One notice when the question shrinks or goes, none when the reload finds the named
        // entries still there.
        QCOMPARE(asked.count(), gone.isEmpty() ? 0 : 1);
        if (!stillAsks) {
            QVERIFY(!model.confirmEmpty());
            QCOMPARE(model.pendingEmptyMessage(), QString());
            return;
        }
        QCOMPARE(model.emptyConfirmation()->bytes, namedBytes);
        QCOMPARE(model.pendingEmptyMessage(), QuarantineViewModel::emptyConfirmationMessage(namedBytes));
        auto emptying = model.confirmEmpty();
        QVERIFY(emptying && emptying->isReady());
        // The purge names exactly the ids left: 2 - 1 = 1 with one gone, 2 - 0 = 2 with none gone.
        QCOMPARE(net->purgedIDs.back().size(), qsizetype(2 - gone.size()));
    }

    void emptyNowIsRefusedWhileWorkingAndKeepsTheQuestion()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        const QuarantineEntry only = entry("only", 6);
        net->quarantine = {only};
        QuarantineViewModel model(net);
        auto loading = model.load();
        model.requestEmpty();
        net->gated = true;
        auto restoring = model.restore(only.id);
        // Refused, but the question stays so that it can be answered once the restore is done.
        QVERIFY(!model.confirmEmpty());
        QVERIFY(model.hasEmptyConfirmation());
        // Nor can the totals row ask again while a run works.
        model.cancelEmpty();
        // The old question had to be cancelled first; otherwise it would still be open and hide
        // whether the new request was ignored.
        model.requestEmpty();
        QVERIFY(!model.hasEmptyConfirmation());
        net->release(QStringLiteral("restore"));
        releaseLoad(*net);
        QVERIFY(restoring.isReady());
        QVERIFY(net->purgedIDs.empty());
    }

    void aSaveFailureStillDescribesWhatWasDeleted()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        net->quarantine = {entry("one", 6)};
        QuarantineViewModel model(net);
        auto loading = model.load();

        // The expired purge: its notice, and a later clean purge clears it.
        net->gated = true;
        auto purging = model.purgeExpired();
        // The save error carries the purge report, because the entries are gone although the list
        // could not be written. This one says 6 bytes freed for one entry.
        const QuarantinePurgeReport deleted{6, {net->quarantine[0].id}, {}};
        net->release(QStringLiteral("purgeExpired"), QuarantineError::manifestSaveFailed(deleted));
        // The notice is there before the reload is released, unlike a restore's message, which
        // waits for it.
        QCOMPARE(model.purgeNotice(), std::optional<QString>(SafetyNetNotices::listNotSavedNotice(deleted)));
        QVERIFY(!model.animatesEntryChanges());
        releaseLoad(*net);
        QVERIFY(purging.isReady());

        auto failing = model.purgeExpired();
        net->release(QStringLiteral("purgeExpired"), StoreOperationError::busy());
        releaseLoad(*net);
        QCOMPARE(model.purgeNotice(),
                 std::optional<QString>(QStringLiteral("Couldn't finish emptying old items. Scan again to update the totals.")));

        // Without a manifest nothing changes, not even a stale notice, and nothing reloads.
        net->hasQuarantineManifest = false;
        auto absent = model.purgeExpired();
        net->release(QStringLiteral("purgeExpired"));
        QVERIFY(absent.isReady());
        QCOMPARE(net->waiting(QStringLiteral("quarantine")), 0);
        QVERIFY(model.purgeNotice());

        // "Empty Now" with the same failure: the notice goes, the outcome describes the deletion.
        model.requestEmpty();
        auto emptying = model.confirmEmpty();
        QVERIFY(emptying);
        net->release(QStringLiteral("purgeEntries"), QuarantineError::manifestSaveFailed(deleted));
        releaseLoad(*net);
        QVERIFY(emptying->isReady());
        // The outcome message replaces the notice, so the same deletion is not described in two
        // places.
        QVERIFY(!model.purgeNotice());
        QCOMPARE(model.message(), std::optional<QString>(SafetyNetNotices::listNotSavedNotice(deleted)));

        // Any other failure: the notice stays as it is and the outcome is the error's sentence.
        net->hasQuarantineManifest = true;
        net->quarantine = {entry("two", 2)};
        auto purgingAgain = model.purgeExpired();
        net->release(QStringLiteral("purgeExpired"), StoreOperationError::busy());
        releaseLoad(*net);
        QVERIFY(purgingAgain.isReady());
        const std::optional<QString> notice = model.purgeNotice();
        QVERIFY(notice);
        model.requestEmpty();
        auto refused = model.confirmEmpty();
        QVERIFY(refused);
        net->release(QStringLiteral("purgeEntries"), StoreOperationError::busy());
        releaseLoad(*net);
        QVERIFY(refused->isReady());
        // Unlike the save failure, a busy store reports no deletion, so the earlier notice still
        // stands.
        QCOMPARE(model.purgeNotice(), notice);
        QCOMPARE(model.message(), std::optional<QString>(actionErrorMessage(StoreOperationError::busy())));
        QCOMPARE(titles(model.entryValues()), QStringList{"two"});
    }

    void purgeAndRestoreRacingEndWithTheStoresLists_data()
    {
        QTest::addColumn<QStringList>("order");
        // The restore's message is lost only in the first row, where the purge's store call
        // returns after the restore has finished. In the others the purge has returned before the
        // restore ends, and the message remains.
        QTest::addColumn<bool>("restoreMessageShows");
        // Each step lets one waiting call go: "q" and "a" the oldest list read, "a!" the newest.
        QTest::newRow("restore, then purge") << QStringList{"restore", "q", "a", "purgeExpired", "q", "a"} << false;
        QTest::newRow("purge, then restore") << QStringList{"purgeExpired", "q", "a", "restore", "q", "a"} << true;
        // The restore's load reads the quarantine before the purge acts and would finish after the
        // purge's load: its older list must not win.
        QTest::newRow("restore's stale load ends last") << QStringList{"restore", "q", "purgeExpired", "q", "a!", "a"} << true;
        // Step by step: the first q is the purge's load and still sees the entry to be restored;
        // the restore then acts and its own q sees only stays. a! completes the newer load, and
        // the a after it completes the older one, whose list must be thrown away.
        QTest::newRow("purge's stale load ends last") << QStringList{"purgeExpired", "q", "restore", "q", "a!", "a"} << true;
    }
    void purgeAndRestoreRacingEndWithTheStoresLists()
    {
        QFETCH(QStringList, order);
        QFETCH(bool, restoreMessageShows);
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        const QuarantineEntry restored = entry("restored", 1);
        const QuarantineEntry old = entry("old", 2);
        const QuarantineEntry stays = entry("stays", 3);
        net->quarantine = {restored, old, stays};
        net->expired = {old.id};
        QuarantineViewModel model(net);
        auto loading = model.load();
        net->gated = true;

        auto restoring = model.restore(restored.id);
        // An expired purge is let in while a restore works, unlike a second restore, so both have
        // a store call waiting at once.
        auto purging = model.purgeExpired();
        for (const QString& step : order) {
            // Both a and a! stand for the archive read, hence the prefix test; other steps are
            // already the name of the store call.
            const QString kind = step == "q" ? QStringLiteral("quarantine")
                : step.startsWith("a")       ? QStringLiteral("archives")
                                             : step;
            QVERIFY2(net->waiting(kind) > 0, qPrintable(step));
            if (step == "a!")
                net->releaseNewest(kind);
            else
                net->release(kind);
        }
        QVERIFY(restoring.isReady() && purging.isReady());
        QCOMPARE(committedTitles(net->quarantine), QStringList{"stays"});
        QCOMPARE(titles(model.entryValues()), QStringList{"stays"});
        QCOMPARE(model.entryList()->ids(), QStringList{stays.id.toString(QUuid::WithoutBraces)});
        QVERIFY(!model.isWorking());
        QCOMPARE(model.message(), restoreMessageShows ? std::optional<QString>(SafetyNetNotices::restoreMessage(0, false))
                                                      : std::nullopt);
    }

    void rowListsMergeByID()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        const QuarantineEntry a = entry("a", 1), b = entry("b", 2), c = entry("c", 3);
        net->quarantine = {a, b};
        QuarantineViewModel model(net);
        auto first = model.load();
        QSignalSpy inserted(model.entryList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.entryList(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model.entryList(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.entryList(), &QAbstractItemModel::dataChanged);
        // Against a, b the new list drops a, keeps b and adds c. With b renamed as well, each kind
        // of signal is due once.
        net->quarantine = {b, c};
        net->quarantine[0].title = "b renamed";
        auto second = model.load();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        // A reset would make an attached view drop its selection and current item, so it must not
        // stand in for the single changes.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.entryList()->rows()[0].title, QStringLiteral("b renamed"));
        QCOMPARE(model.entryList()->rows()[1].title, QStringLiteral("c"));
        // Reordered rows: one reset.
        std::swap(net->quarantine[0], net->quarantine[1]);
        auto third = model.load();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.entryList()->rows()[0].title, QStringLiteral("c"));
    }

    void propertiesNotifyOnlyOnChange()
    {
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        QuarantineViewModel model(net);
        QSignalSpy animates(&model, &QuarantineViewModel::animatesEntryChangesChanged);
        QSignalSpy entries(&model, &QuarantineViewModel::entriesChanged);
        model.setAnimatesEntryChanges(false);
        QCOMPARE(animates.count(), 0);
        model.setAnimatesEntryChanges(true);
        QCOMPARE(animates.count(), 1);
        auto first = model.load();
        auto second = model.load();
        // Both loads find an empty store, and the lists were empty before, so nothing has changed.
        QCOMPARE(entries.count(), 0);
    }

    void daysLeftAndWakeUps_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<double>("sleep");
        QTest::addColumn<int>("daysLeftAfter");
        const qint64 day = 86'400'000;
        // 7 - 2.5 = 4.5 days left, rounded up to 5. The count drops when the entry turns 3 days
        // old, half a day or 43200 seconds later, and is then 4.
        QTest::newRow("2.5 days old") << day * 5 / 2 << 5 << 43'200.0 << 4;
        // 400 ms are left, which still shows as 1 day. The wait of 0.4 s is raised to the minimum
        // of 1 s, which lands just past the limit, at 0.
        QTest::newRow("a moment before 7 days") << (day * 7 - 400) << 1 << 1.0 << 0;
        // Counted plainly, 7.5 days would be left; the result is capped at 7. It stays 7 until the
        // entry is one day old, 1.5 days from now, so the wake-up passes over the moment of
        // moving.
        QTest::newRow("moved in the future") << -(day / 2) << 7 << 86'400.0 * 1.5 << 6;
        // On a boundary the next one counts: 6 days are left, and the wake-up is a full day away,
        // not zero.
        QTest::newRow("exactly a day old") << day << 6 << 86'400.0 << 5;
    }
    void daysLeftAndWakeUps()
    {
        QFETCH(qint64, ageMs);
        QFETCH(int, daysLeft);
        QFETCH(double, sleep);
        QFETCH(int, daysLeftAfter);
        auto net = std::make_shared<GatedSafetyNet>();
        net->gated = false;
        QuarantineEntry e = entry("e", 1);
        const QDateTime now = start.addMSecs(ageMs);
        net->quarantine = {e};
        QuarantineViewModel model(net);
        auto loading = model.load();
        QCOMPARE(model.daysLeft(e.movedAt, now), daysLeft);
        QCOMPARE(model.secondsUntilNextAgeChange(now), sleep);
        const QDateTime woken = now.addMSecs(qint64(sleep * 1000));
        QCOMPARE(model.daysLeft(e.movedAt, woken), daysLeftAfter);
        // -1 means no further wake-up, since the count has reached 0 and has nowhere to drop.
        if (daysLeftAfter == 0)
            QCOMPARE(model.secondsUntilNextAgeChange(woken), -1.0);
    }

    // An entry exactly 7 days old counts as done, as does one 5 seconds older. At start plus 7200
    // s, entries moved at 0 and 3600 s reach one day at 86400 and 90000 s, so the first decides.
    void noWakeUpOnceEveryEntryIsSevenDaysOld()
    {
        const QDateTime now = start.addDays(7);
        QVERIFY(!nextQuarantineAgeChange({start, start.addSecs(-5)}, now));
        QVERIFY(!nextQuarantineAgeChange({}, now));
        // The earliest boundary of several entries wins.
        QCOMPARE(nextQuarantineAgeChange({start, start.addSecs(3600)}, start.addSecs(7200)), start.addDays(1));
        // The change lies 10 seconds in the past, yet the delay is 1 second and not zero or
        // negative, so a timer set from it cannot spin.
        QCOMPARE(quarantineRefreshDelay(start, start.addSecs(10)), 1.0);
    }
};

SORVALINE_APP_TEST_MAIN(QuarantineViewModelTest)
#include "QuarantineViewModelTest.moc"
