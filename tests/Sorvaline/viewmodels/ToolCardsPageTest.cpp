/*
 * Drives a ToolCardsPage together with a ScanViewModel, an ActionViewModel and a filter store,
 * over list sources whose content the tests replace. Harness wires them up and runs a first scan,
 * so a test starts with a finished report. From there a test changes items, filter, focus or open
 * card, rescans where the sources changed, and reads the page's rows, placeholder, notes and
 * signals. Selection lives in the ActionViewModel and filters in the store, so effects on them are
 * checked there and not on the page.
 */
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/ToolCardsPage.h"

#include "AppTestMain.h"
#include "TempDir.h"
#include "TestItems.h"
#include "ViewModelFakes.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// The fixed "now" of both the page and the actions, which makes age filters give the same rows
// whenever the tests run. It must be defined before standardItems, whose initialiser reads it
// through aged.
const QDateTime reference = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());

// days is the age at reference: with an age filter of 30, an item of 100 days shows and one of 2
// days is hidden.
ScanItem aged(const QString& id, std::int64_t size, SourceID source, int days)
{
    ScanItem item = makeItem(id, size, ActionKind::removeRegenerable(safePattern), std::nullopt, source);
    item.lastTouched = reference.addDays(-days);
    return item;
}

// The Apps and AI sources, plus one developer source whose items never show on that page.
struct Harness {
    // Members are destroyed in reverse order, so the temporary folder, declared first, outlives
    // the objects that were given its path.
    TempDir home;
    std::map<SourceID, std::shared_ptr<ListSource>> sources;
    MemoryPreferences preferences;
    QThreadPool pool;
    ExecutorFactory executors;
    std::unique_ptr<ScanViewModel> scan;
    std::unique_ptr<ActionViewModel> actions;
    ItemFilterStore filters;
    ToolCardsPage page;

    explicit Harness(const std::vector<ScanItem>& items, SidebarSection section = SidebarSection::aiApps)
    {
        std::vector<std::shared_ptr<const ScanSource>> all;
        for (const SourceID id : {SourceID::claudeDesktop, SourceID::cursor, SourceID::codex, SourceID::docker}) {
            // The map keeps a changeable handle to each source, while the runner gets the same
            // objects as const; this is how setItems and setNotes reach a later scan.
            sources[id] = std::make_shared<ListSource>(id);
            all.push_back(sources[id]);
        }
        setItems(items);
        // Set before the ScanViewModel is built from these preferences. Tests of the developer
        // page turn the mode on themselves.
        preferences.values[QStringLiteral("developerMode")] = false;
        ScanViewModel::Ports ports;
        ports.home = home.path();
        ports.layout = PlatformLayout::forLinux(home.path());
        ports.runner = std::make_shared<ScanRunner>(all);
        scan = std::make_unique<ScanViewModel>(ports, preferences.ports(), &pool);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors.factory();
        actionPorts.readBackup = []() -> QCoro::Task<BackupStatus> { co_return BackupStatus{true, std::nullopt, true}; };
        actionPorts.now = [] { return reference; };
        actions = std::make_unique<ActionViewModel>(*scan, actionPorts);
        // Lets the actions ask the same store the page filters with. The lambda holds this, so the
        // Harness has to stay where it was built.
        actions->hiddenByFilter = [this](const ScanReport& report, const QDateTime& date) {
            return filters.hiddenItemIDs(report, date);
        };
        // The clock and the attachment come before the first scan, so the page is already
        // listening when that report arrives.
        page.now = [] { return reference; };
        page.attach(scan.get(), actions.get(), &filters, section);
        rescan();
    }

    void setItems(const std::vector<ScanItem>& items)
    {
        // Every source is given a new list, an empty one too, so items from an earlier call do not
        // linger. An item whose source is not among the four is dropped. The page shows the change
        // after the next rescan.
        for (auto& [id, source] : sources) {
            std::vector<ScanItem> own;
            for (const ScanItem& item : items)
                if (item.source == id)
                    own.push_back(item);
            source->setItems(own);
        }
    }

    void rescan()
    {
        scan->startScan();
        // The scan finishes through the event loop, which QTRY_VERIFY keeps running while it
        // waits. The macro returns from the enclosing function on failure, so this helper has to
        // return void.
        QTRY_VERIFY(!scan->isScanning());
    }

    QStringList toolKeys() const
    {
        QStringList keys;
        for (const ToolCardRowData& row : page.toolRows().rows())
            keys << row.key;
        return keys;
    }

    QStringList panelKeys() const
    {
        QStringList keys;
        for (const PanelRowData& row : page.panelRows().rows())
            keys << row.key;
        return keys;
    }

    // The order matters: actions was built on *scan and its filter callback reads filters, so it
    // goes first, while both still exist. Then scan goes, and the pool is waited for last so that
    // no task is running when the members are destroyed.
    ~Harness()
    {
        actions.reset();
        scan.reset();
        pool.waitForDone();
    }
};

// Tests change entries by index (0 is "desk-old", 1 "desk-new", 2 "cursor-new"), so keep the
// order. Sizes fall from 50 to 10, and the ages lie on both sides of the 30 and 90 day filters.
const std::vector<ScanItem> standardItems{aged("desk-old", 50, SourceID::claudeDesktop, 100),
                                          aged("desk-new", 40, SourceID::claudeDesktop, 1),
                                          aged("cursor-new", 30, SourceID::cursor, 2),
                                          aged("codex-old", 20, SourceID::codex, 200),
                                          aged("docker", 10, SourceID::docker, 300)};

} // namespace

class ToolCardsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsTheSectionsToolsWithTotalsAndPlaceholders()
    {
        Harness h(standardItems);
        QAbstractItemModelTester toolsTester(h.page.toolsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(h.toolKeys(), (QStringList{"claudeDesktop", "cursor", "codex"}));
        QCOMPARE(h.page.placeholder(), QString());
        QVERIFY(h.page.hasTotals());
        // 50 + 40 + 30 + 20 = 140; Docker's 10 belongs to the developer page.
        QCOMPARE(h.page.reclaimable(), 140.0);

        // The oldest item is 300 days old, so nothing passes, and the placeholder must say
        // "filtered" because items do exist.
        h.page.setAgeFilter(400);
        QVERIFY(h.toolKeys().isEmpty());
        QCOMPARE(h.page.placeholder(), QStringLiteral("filtered"));
        QVERIFY(!h.page.hasTotals());
        h.page.clearFilters();
        QCOMPARE(h.toolKeys().size(), 3);
        QCOMPARE(h.filters.filter(SidebarSection::aiApps), ItemFilter::all());

        h.page.setAgeFilter(90);
        QCOMPARE(h.toolKeys(), (QStringList{"claudeDesktop", "codex"}));
        // "desk-old" (100 days, 50) and "codex-old" (200 days, 20) pass the 90 days.
        QCOMPARE(h.page.reclaimable(), 70.0); // only what passes

        h.setItems({});
        // With the filter cleared first, the empty list can only come from the scan.
        h.page.clearFilters();
        h.rescan();
        QCOMPARE(h.page.placeholder(), QStringLiteral("empty"));
    }

    void aFilterChangeDeselectsExactlyTheItemsItHides()
    {
        Harness h(standardItems);
        h.actions->setSelection({{"desk-old", "desk-new", "cursor-new", "docker", "elsewhere"}});
        h.page.setAgeFilter(30);
        // "desk-new" (1 day) and "cursor-new" (2 days) are hidden and lose their selection.
        // "docker" is on another page and "elsewhere" matches no item, so this page's filter must
        // leave both alone.
        QCOMPARE(h.actions->selection(), (ItemSelection{{"desk-old", "docker", "elsewhere"}}));
        // The same filter again takes nothing more away.
        h.page.setAgeFilter(30);
        QCOMPARE(h.actions->selection(), (ItemSelection{{"desk-old", "docker", "elsewhere"}}));
    }

    void theOpenCardClosesWhenItsSourceLeavesAndCardsToggleOneAtATime()
    {
        Harness h(standardItems);
        QSignalSpy expandedChanges(&h.page, &ToolCardsPage::expandedChanged);
        h.page.toggleCard(QStringLiteral("cursor"));
        QCOMPARE(h.page.expandedName(), QStringLiteral("cursor"));
        QCOMPARE(h.panelKeys(), QStringList{"cursor-new"});
        h.page.toggleCard(QStringLiteral("claudeDesktop"));
        QCOMPARE(h.page.expandedName(), QStringLiteral("claudeDesktop"));
        QCOMPARE(h.panelKeys(), (QStringList{"desk-old", "desk-new"}));
        h.page.toggleCard(QStringLiteral("claudeDesktop"));
        QVERIFY(h.page.expandedName().isEmpty());

        h.page.toggleCard(QStringLiteral("cursor"));
        h.page.setAgeFilter(30); // cursor's only item is two days old
        QVERIFY(h.page.expandedName().isEmpty());
        QVERIFY(h.panelKeys().isEmpty());
        // Open cursor, switch to claudeDesktop, close it, open cursor, close by filter: five
        // changes. The switch counts once, not as a close and an open.
        QCOMPARE(expandedChanges.count(), 5);
    }

    void rowsKeepTheirPlaceAcrossARescan()
    {
        Harness h(standardItems);
        h.page.toggleCard(QStringLiteral("claudeDesktop"));
        // Attached once the card is open, so it checks the model's signals during the rescan and
        // reports a broken one as a test failure.
        QAbstractItemModelTester panelTester(h.page.panelModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(h.page.panelModel(), &QAbstractItemModel::modelReset);
        QSignalSpy removals(h.page.panelModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(h.page.panelModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy moves(h.page.panelModel(), &QAbstractItemModel::rowsMoved);
        std::vector<ScanItem> next = standardItems;
        // 60 now beats the 50 of "desk-old", which turns the two rows round.
        next[1].size = 60; // desk-new now sorts first
        h.setItems(next);
        h.rescan();
        QCOMPARE(h.panelKeys(), (QStringList{"desk-new", "desk-old"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        QCOMPARE(inserts.count(), 0);
        // One move is the whole update. A reset, or a removal with an insertion, would give the
        // same final order but make a view rebuild its rows.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(h.page.expandedName(), QStringLiteral("claudeDesktop"));
    }

    void aFocusOnAHiddenItemResetsTheFilterOpensItsCardAndAsksForTheScroll()
    {
        Harness h(standardItems);
        h.page.setAgeFilter(30);
        h.actions->setSelection({{"desk-old"}});
        QSignalSpy scrolls(&h.page, &ToolCardsPage::scrollRequested);
        // The item is 2 days old and hidden by the 30 day filter, so the page has to clear the
        // filter before it can open the card and ask for the scroll.
        h.page.setFocus(FocusRequest{QStringLiteral("cursor-new"), 1});
        QCOMPARE(h.filters.filter(SidebarSection::aiApps), ItemFilter::all());
        QCOMPARE(h.page.expandedName(), QStringLiteral("cursor"));
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(scrolls.at(0).at(0).toString(), QStringLiteral("cursor-new"));
        QVERIFY(h.page.panelRows().rows().at(0).focused);
        // Clearing the filter for a focus only reveals items, so the selection is untouched.
        QCOMPARE(h.actions->selection(), (ItemSelection{{"desk-old"}}));

        // The same item asked for again is a new request.
        h.page.toggleCard(QStringLiteral("codex"));
        // Only the number differs from the first request; it is what marks the same id as asked
        // for again.
        h.page.setFocus(FocusRequest{QStringLiteral("cursor-new"), 2});
        QCOMPARE(h.page.expandedName(), QStringLiteral("cursor"));
        QCOMPARE(scrolls.count(), 2);
    }

    void aFocusForAnotherSectionsItemChangesNothing()
    {
        Harness h(standardItems);
        h.page.setAgeFilter(30);
        h.page.toggleCard(QStringLiteral("codex"));
        QSignalSpy scrolls(&h.page, &ToolCardsPage::scrollRequested);
        h.page.setFocus(FocusRequest{QStringLiteral("docker"), 1});
        // The docker item is in the report but not in this section, so neither filter nor open
        // card may be given up for it.
        QCOMPARE(h.filters.filter(SidebarSection::aiApps), (ItemFilter{30, {}, {}}));
        QCOMPARE(h.page.expandedName(), QStringLiteral("codex"));
        QCOMPARE(scrolls.count(), 0);
    }

    void aFocusNamedBeforeItsReportIsHonouredWhenTheReportArrives()
    {
        // The first scan has already finished without items, so the focus finds no row and has to
        // be kept until a later report brings one.
        Harness h({});
        QSignalSpy scrolls(&h.page, &ToolCardsPage::scrollRequested);
        h.page.setFocus(FocusRequest{QStringLiteral("desk-new"), 1});
        QCOMPARE(scrolls.count(), 0);
        h.setItems(standardItems);
        h.rescan();
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(h.page.expandedName(), QStringLiteral("claudeDesktop"));
    }

    void togglingAnItemDeselectsItsAlternativeOnAnotherCard()
    {
        std::vector<ScanItem> items = standardItems;
        // The two items are on different cards, so the group has to be resolved across the whole
        // report and not within one panel.
        items[0].alternativeGroup = QStringLiteral("g");
        items[2].alternativeGroup = QStringLiteral("g");
        Harness h(items);
        h.actions->setSelection({{"desk-old"}});
        h.page.toggleItem(QStringLiteral("cursor-new"));
        QCOMPARE(h.actions->selection(), (ItemSelection{{"cursor-new"}}));
    }

    // A note stays in view when its source lists nothing, or nothing the filter lets through, and goes
    // with the next scan that has none; other sections' notes stay on their own pages.
    void theSectionsSourceNotesShowWithOrWithoutItems()
    {
        Harness developer({}, SidebarSection::developerAgents);
        developer.scan->setDeveloperModeValue(true);
        const QString unreadable = QStringLiteral("Docker's disk usage report could not be read.");
        developer.sources[SourceID::docker]->setNotes({unreadable});
        // Codex belongs to the Apps and AI page, so its note must not turn up in the developer
        // page's list.
        developer.sources[SourceID::codex]->setNotes({QStringLiteral("Some folders could not be read.")});
        QSignalSpy changed(&developer.page, &ToolCardsPage::contentChanged);
        developer.rescan();
        QVERIFY(changed.count() > 0);
        QCOMPARE(developer.page.sourceNotes(), (std::vector<SourceNote>{{SourceID::docker, unreadable}}));
        QCOMPARE(developer.page.placeholder(), QStringLiteral("empty"));
        const QVariantMap shown = developer.page.sourceNotesValue().value(0).toMap();
        QCOMPARE(shown.value(QStringLiteral("source")).toString(), QStringLiteral("docker"));
        QCOMPARE(shown.value(QStringLiteral("title")).toString(), QStringLiteral("Docker"));
        QCOMPARE(shown.value(QStringLiteral("text")).toString(), unreadable);

        developer.setItems({aged("docker", 10, SourceID::docker, 300)});
        developer.rescan();
        // A filter on xcode hides the Docker item; the note still shows, as notes do not pass
        // through the item filter.
        developer.page.applyFilter(ItemFilter{std::nullopt, {SourceID::xcode}, {}});
        QCOMPARE(developer.page.placeholder(), QStringLiteral("filtered"));
        QCOMPARE(developer.page.sourceNotes().size(), 1u);

        developer.sources[SourceID::docker]->setNotes({});
        developer.rescan();
        QVERIFY(developer.page.sourceNotes().empty());

        // The same two notes on the other page: now the Codex one shows and the Docker one does
        // not.
        Harness apps(standardItems);
        apps.sources[SourceID::docker]->setNotes({unreadable});
        apps.sources[SourceID::codex]->setNotes({QStringLiteral("Some folders could not be read.")});
        apps.rescan();
        QCOMPARE(apps.page.sourceNotes(),
                 (std::vector<SourceNote>{{SourceID::codex, QStringLiteral("Some folders could not be read.")}}));
    }

    void theDeveloperPageTellsWhenDeveloperModeIsOff()
    {
        Harness h({}, SidebarSection::developerAgents);
        QCOMPARE(h.page.placeholder(), QStringLiteral("developerModeOff"));
        h.scan->setDeveloperModeValue(true);
        // The placeholder follows the mode at once, without a rescan; with no items it becomes
        // "empty".
        QCOMPARE(h.page.placeholder(), QStringLiteral("empty"));
    }
};

SORVALINE_APP_TEST_MAIN(ToolCardsPageTest)
#include "ToolCardsPageTest.moc"
