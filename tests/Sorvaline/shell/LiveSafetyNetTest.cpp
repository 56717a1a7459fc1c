// The safety net over real stores in a temporary home: what it builds, lists, restores and purges.
#include "AppTestMain.h"
#include "TempDir.h"

#include "vocabulary/AppEnvironment.h"
#include "shell/LiveSafetyNet.h"
#include "testing/FakeFileRevealer.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/QuarantineViewModel.h"

#include <QThreadPool>

#include <fstream>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Exercises the safety net against real quarantine and archive stores in a temporary home, with
// actual files being moved, restored and deleted. Tests either go straight to the net's
// asynchronous calls, waiting for each answer in a local event loop, or drive it through the
// quarantine view model. Some items are put in by a separate store object over the same
// environment, so the net has to see them through the files on disk. The steps depend on each
// other: a store must hold an entry before it can be restored or purged.
ScanItem itemAt(const fs::path& path, const QString& id)
{
    ScanItem item;
    item.id = id;
    item.source = SourceID::appCaches;
    item.title = id;
    item.urls = {path};
    item.size = 1000;
    item.safety = SafetyLevel::yellow;
    item.action = ActionKind::quarantine();
    return item;
}

// Waits in a local event loop; an answer type need not be default-constructible.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> answer;
    // The coroutine uses the lambda's captures by reference, so the lambda is kept in a named
    // variable that outlives the wait. By the time the wait returns, the answer has been filled
    // in.
    auto storing = [&]() -> QCoro::Task<> { answer.emplace(co_await task); };
    QCoro::waitFor(storing());
    return std::move(*answer);
}

// Places all stores below the temporary home, using the Linux layout on whatever system the test
// runs, with accounting disabled.
AppEnvironment environmentIn(const test::TempDir& home)
{
    return AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()), AppAccounting::disabled());
}

} // namespace

class LiveSafetyNetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Listing and purging must not create anything on disk, so they all run before the check of
    // the support folder. The restore comes last because it does build the store.
    void withoutManifestsNothingIsBuilt()
    {
        test::TempDir home;
        const AppEnvironment env = environmentIn(home);
        // Declared before the net, which holds a pointer to it, so the pool is destroyed after the
        // net.
        QThreadPool pool;
        LiveSafetyNet net(env, &pool);
        const auto quarantine = await(net.quarantineEntries());
        QVERIFY(quarantine.result && quarantine.result->empty());
        const auto archives = await(net.archiveEntries());
        QVERIFY(archives.result && archives.result->empty());
        const auto expired = await(net.purgeExpiredEntries());
        // Success with no report inside: the outer value is present and the inner one is empty.
        // The other two purges answer with an empty report instead.
        QVERIFY(expired.result && !*expired.result);
        const auto all = await(net.purgeAllEntries());
        QVERIFY(all.result && *all.result == QuarantinePurgeReport{});
        // An id that is not in the store is not an error when purging, unlike in the restore
        // below.
        const auto listed = await(net.purgeEntries({QUuid::createUuid()}));
        QVERIFY(listed.result && *listed.result == QuarantinePurgeReport{});
        QVERIFY(!fs::exists(env.stores.applicationSupport()));

        // A restore builds the store all the same, and says the entry is not there.
        const auto restored = await(net.restoreQuarantineEntry(QUuid::createUuid()));
        QVERIFY(!restored.result);
        QCOMPARE(std::get<QuarantineError>(restored.result.error()).kind, QuarantineError::Kind::entryNotFound);
    }

    void restoresOntoAnOccupiedPlaceFailAndKeepTheEntry()
    {
        test::TempDir home;
        const AppEnvironment env = environmentIn(home);
        const fs::path original = home.makeDir("cache/thing");
        home.writeFile("cache/thing/data", "x");
        auto store = env.quarantineStore();
        QVERIFY(store);
        const auto entry = (*store)->quarantine(itemAt(original, QStringLiteral("appCaches.thing")));
        QVERIFY(entry);
        QVERIFY(!fs::exists(original));

        QThreadPool pool;
        LiveSafetyNet net(env, &pool);
        // Quarantining moved the folder away; an empty one is put back in its place so that the
        // restore finds its target taken.
        fs::create_directories(original);
        const auto refused = await(net.restoreQuarantineEntry(entry->id));
        QVERIFY(!refused.result);
        QCOMPARE(std::get<QuarantineError>(refused.result.error()).kind, QuarantineError::Kind::restoreTargetExists);
        const auto listed = await(net.quarantineEntries());
        QVERIFY(listed.result);
        QCOMPARE(listed.result->size(), 1u);

        // This removes only an empty folder and would throw if the refused restore had left
        // anything in it. With the place free, the same entry can be restored with its content.
        fs::remove(original);
        const auto restored = await(net.restoreQuarantineEntry(entry->id));
        QVERIFY(restored.result);
        QVERIFY(fs::exists(original / "data"));
        QVERIFY(await(net.quarantineEntries()).result->empty());
    }

    void emptyNowOverTheRealStoreSparesWhatArrivedAfterTheQuestion()
    {
        test::TempDir home;
        const AppEnvironment env = environmentIn(home);
        auto store = env.quarantineStore();
        QVERIFY(store);
        const auto asked = (*store)->quarantine(itemAt(home.makeDir("cache/asked"), QStringLiteral("appCaches.asked")));
        QVERIFY(asked);

        QThreadPool pool;
        auto revealer = std::make_shared<testing::FakeFileRevealer>();
        QuarantineViewModel model(std::make_shared<LiveSafetyNet>(env, &pool), revealer);
        QCoro::waitFor(model.load());
        QCOMPARE(model.entryValues().size(), 1u);
        // Fixes what the question is about: the one entry loaded so far. The second item must
        // arrive after this call and before the confirmation.
        model.requestEmpty();

        const auto arrived = (*store)->quarantine(itemAt(home.makeDir("cache/arrived"), QStringLiteral("appCaches.arrived")));
        QVERIFY(arrived);
        // The confirmation hands back an optional task, which has to be checked before it is
        // dereferenced and awaited.
        auto emptying = model.confirmEmpty();
        QVERIFY(emptying);
        QCoro::waitFor(*emptying);
        // The model shows the newcomer without another load by the test, so emptying also
        // refreshes the list from the store.
        QCOMPARE(model.entryValues().size(), 1u);
        QCOMPARE(model.entryValues()[0].id, arrived->id);
        // Checks the stored files as well as the list: the entry asked about is gone from disk,
        // and the later one is still there.
        QVERIFY(!fs::exists(asked->moves[0].stored));
        QVERIFY(fs::exists(arrived->moves[0].stored));
        QVERIFY(model.message()->startsWith(QStringLiteral("Freed ")));

        // The fake records the request, so the path need not exist and no file manager opens.
        model.showInFileManager(QStringLiteral("/gone/archive"));
        QCOMPARE(revealer->requests.size(), 1u);
        QCOMPARE(revealer->requests[0], std::vector<fs::path>{"/gone/archive"});
    }
};

SORVALINE_APP_TEST_MAIN(LiveSafetyNetTest)
#include "LiveSafetyNetTest.moc"
