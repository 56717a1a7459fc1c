/*
 * Drives the application model and its delegate through launch, scans, What's New, support mail,
 * navigation, quitting and the tray item, all over fakes and a scratch home. Harness builds the
 * view models, joins them into an AppModel and an AppDelegate, and passes in hooks that read its
 * flags and record calls in its counters and lists. A case sets a flag, gives a command and
 * compares what was recorded. The hooks point back at the harness, so it must outlive whatever may
 * still call them. A scan is still running when the call that started it returns, hence the QTRY
 * waits.
 */
#include "viewmodels/AppDelegate.h"
#include "viewmodels/AppModel.h"
#include "vocabulary/CleanupRuleTexts.h"
#include "shell/LiveAppModel.h"
#include "services/UserDefaultsPreferences.h"

#include "AppTestMain.h"
#include "TempDir.h"
#include "../viewmodels/TestItems.h"
#include "../viewmodels/ViewModelFakes.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// The outcome a case releases to the fake executor to let a held batch finish. Only the id is
// filled in, with a fresh one for each call.
ActionOutcome quarantined()
{
    QuarantineEntry entry;
    entry.id = QUuid::createUuid();
    return {ActionOutcome::Quarantined{entry}};
}

// Accepts every call and drops the callbacks given to start, so no update check ever reports back.
// Whether it was started is read from the updates model, not from here.
struct QuietUpdater : UpdaterDriving {
    void start(std::function<void(bool)>, std::function<void(const UpdateCheckOutcome&)>) override {}
    void checkForUpdates() override {}
};

// The newest version the built-in notes know, so the menu command has an entry to show.
QString versionWithNotes()
{
    // Taken from the notes themselves, so the cases stay valid when a newer entry is added in
    // front. The list must not be empty, as front() has no answer for that.
    return WhatsNewEntry::all().front().version;
}

// An application model over fakes, with the hooks of the pieces around it recording what they are asked.
struct Harness {
    // Declared first and so destroyed last: the settings file of the members below lies in this
    // folder.
    TempDir home;
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>(SourceID::appCaches);
    MemoryPreferences scanPreferences;
    QThreadPool pool;
    ExecutorFactory executors;
    // Shared with the application model, so a preference set by a case is what the model reads
    // next.
    std::shared_ptr<UserDefaultsPreferences> preferences;
    // This and the onboarding flag are read by the hooks at each call, so a case can change them
    // between two commands without building a new harness.
    AccessState access = AccessState::granted;
    bool onboarding = false;
    int accessRefreshes = 0;
    int onboardingRefreshes = 0;
    std::vector<LaunchKind> onboardingStarts;
    // The launch steps in the order they were called; only some hooks write here, the others just
    // count.
    std::vector<QString> calls;
    // Steps handed over to run once the onboarding is done. They are kept and not run, so a case
    // plays the end of the onboarding by calling one.
    std::vector<std::function<void()>> afterOnboarding;
    bool mailHandler = false;
    std::vector<QString> copied;
    bool windowShown = false;
    int windowShows = 0;
    int quits = 0;
    int minimises = 0;
    // Empty unless a case sets it, and looked up at each call, so it may be set after
    // construction.
    std::function<std::unique_ptr<StatusItemPresenting>(StatusMenuActions, std::function<void()>)> statusFactory;
    AppModel* model = nullptr;
    std::unique_ptr<AppDelegate> delegate;

    // Builds from the inside out: scan, actions, support and What's New, then the application
    // model over them, its hooks, and last the delegate. The items are what the one scan source
    // reports, and the version decides whether there are notes to show.
    explicit Harness(std::vector<ScanItem> items = {}, QString version = versionWithNotes())
        : preferences(std::make_shared<UserDefaultsPreferences>(
              SettingsDomain(home.path() / "settings.json")))
    {
        source->setItems(std::move(items));
        // The scan has an in-memory store of its own. The same value written to the settings file
        // would count as a stored preference and turn a first launch into an upgrade.
        scanPreferences.values[QStringLiteral("developerMode")] = false;
        ScanViewModel::Ports ports;
        ports.home = home.path();
        ports.layout = PlatformLayout::forLinux(home.path());
        ports.runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{source});
        auto* scan = new ScanViewModel(ports, scanPreferences.ports(), &pool);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors.factory();
        // Answers at once without looking for a backup, so a batch never waits for that here.
        actionPorts.readBackup = []() -> QCoro::Task<BackupStatus> { co_return BackupStatus::notChecked(); };
        actionPorts.now = [] { return epoch(); };
        auto* actions = new ActionViewModel(*scan, actionPorts);

        // The mail hook reads the flag when it is asked, not when it is made: false plays a
        // desktop without a mail handler, and the texts copied instead are collected in order.
        auto* support = new SupportMailer(
            SupportPorts{[this](const QUrl&) -> QCoro::Task<bool> { co_return mailHandler; }, [this](const QString& text) { copied.push_back(text); }},
            [] { return SupportDiagnostics::make(SupportDiagnostics::Inputs::current(), false, true); });
        WhatsNewModel::Ports whatsNewPorts;
        whatsNewPorts.preferences = preferences.get();
        whatsNewPorts.currentVersion = version;
        whatsNewPorts.onboardingActive = [this] { return onboarding; };
        // The model pointer is still null when this hook is made. It is read at call time, so
        // What's New must not ask before the application model below has been assigned.
        whatsNewPorts.otherSheetPending = [this] { return model->hasConfirmRequest() || model->hasMailFallback(); };
        auto* whatsNew = new WhatsNewModel(whatsNewPorts);

        AppModel::Services services;
        services.preferences = preferences;
        services.launchInputs.currentVersion = version;
        // No updater trace and no store files, so the stored preferences alone decide between a
        // first run and an upgrade.
        services.launchInputs.hasUpdaterTrace = [] { return false; };
        services.launchInputs.hasStoreFiles = [] { return false; };
        services.support = support;
        services.whatsNew = whatsNew;
        model = new AppModel(scan, actions, std::move(services));

        AppModel::Parts parts;
        parts.accessState = [this] { return access; };
        parts.refreshAccess = [this] {
            ++accessRefreshes;
            calls.push_back(QStringLiteral("refreshAccess"));
        };
        parts.onboardingActive = [this] { return onboarding; };
        parts.startOnboarding = [this](const LaunchKind& kind) {
            onboardingStarts.push_back(kind);
            calls.push_back(QStringLiteral("startOnboarding"));
            // A first run begins the flow; anything else does not show it.
            onboarding = kind.kind == LaunchKind::Kind::firstRun;
        };
        parts.refreshOnboardingAccess = [this] { ++onboardingRefreshes; };
        parts.afterOnboarding = [this](std::function<void()> step) { afterOnboarding.push_back(std::move(step)); };
        parts.purgeExpired = [this]() -> QCoro::Task<> {
            calls.push_back(QStringLiteral("purge"));
            co_return;
        };
        parts.checkNotificationPermission = [this] { calls.push_back(QStringLiteral("notifications")); };
        parts.scheduleNext = [this] { calls.push_back(QStringLiteral("scheduleNext")); };
        parts.catchUp = [this] { calls.push_back(QStringLiteral("catchUp")); };
        // Installed before the delegate exists, because finishing the launch calls these hooks.
        model->install(parts);

        AppDelegate::Ports delegatePorts;
        delegatePorts.showWindow = [this] {
            windowShown = true;
            ++windowShows;
        };
        delegatePorts.quit = [this] { ++quits; };
        // With no tray available, closing the window while monitoring is on has to fall back to
        // minimising it.
        delegatePorts.trayAvailable = [] { return false; };
        delegatePorts.minimiseWindow = [this] { ++minimises; };
        delegatePorts.makeStatusItem = [this](StatusMenuActions actions, std::function<void()> requestQuit) {
            return statusFactory ? statusFactory(std::move(actions), std::move(requestQuit))
                                 : std::unique_ptr<StatusItemPresenting>();
        };
        // A build set up for updates, so that whether the updater started shows.
        UpdaterConfiguration updates{UpdaterConfiguration::Configured{QUrl("https://updates.invalid/feed"), "key"}};
        delegate = std::make_unique<AppDelegate>(
            model, new UpdatesModel(updates, [] { return std::unique_ptr<UpdaterDriving>(new QuietUpdater); }),
            delegatePorts);
    }
    ~Harness()
    {
        // The delegate goes first, while the flags and lists its hooks use are still there. Then
        // scans still on the pool are waited for, so that no worker runs while the other members
        // are being destroyed.
        delegate.reset();
        pool.waitForDone();
    }

    // For cases that need a report before they begin. If the wait times out the case is marked as
    // failed, but only this helper returns; the caller carries on.
    void scanOnce()
    {
        model->scan().startScan();
        QTRY_VERIFY(!model->scan().isScanning());
    }
};

} // namespace

class AppModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canStartScanOnlyWhenNothingStandsInTheWay_data()
    {
        QTest::addColumn<bool>("onboarding");
        // The access state travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("expected");
        // The base row. Every other row changes exactly one value against it, so a failing row
        // names the condition that is handled wrongly.
        QTest::newRow("granted, idle") << false << int(AccessState::granted) << false << false << true;
        QTest::newRow("skipped, idle") << false << int(AccessState::skipped) << false << false << true;
        QTest::newRow("onboarding with access granted") << true << int(AccessState::granted) << false << false << false;
        QTest::newRow("unknown") << false << int(AccessState::unknown) << false << false << false;
        QTest::newRow("needs a decision") << false << int(AccessState::needsDecision) << false << false << false;
        QTest::newRow("scanning") << false << int(AccessState::granted) << true << false << false;
        QTest::newRow("actions busy") << false << int(AccessState::granted) << false << true << false;
    }
    // The rule is a static function of four plain values, so it is checked here without a model;
    // the next case checks that the model feeds it the live ones.
    void canStartScanOnlyWhenNothingStandsInTheWay()
    {
        QFETCH(bool, onboarding);
        QFETCH(int, access);
        QFETCH(bool, scanning);
        QFETCH(bool, busy);
        QFETCH(bool, expected);
        QCOMPARE(AppModel::canStartScan(onboarding, AccessState(access), scanning, busy), expected);
    }

    void theModelAndTheScanCommandReadTheLiveState()
    {
        Harness h;
        QVERIFY(h.model->canStartScan());
        h.onboarding = true;
        QVERIFY(!h.model->canStartScan());
        // The delegate's command applies the same rule as the model: during the onboarding it does
        // nothing rather than queueing a scan for later.
        h.delegate->scanCommand();
        QVERIFY(!h.model->scan().isScanning());
        h.onboarding = false;
        h.access = AccessState::needsDecision;
        QVERIFY(!h.model->canStartScan());
        h.access = AccessState::granted;
        // Created after the flags were changed, so what it counts comes from the scan command.
        QSignalSpy state(h.model, &AppModel::stateChanged);
        h.delegate->scanCommand();
        QVERIFY(h.model->scan().isScanning());
        QVERIFY(!h.model->canStartScan());
        // At least one and not exactly one, as starting a scan may announce its state more than
        // once.
        QVERIFY(state.count() >= 1);
        QTRY_VERIFY(!h.model->scan().isScanning());
    }

    void comingToTheFrontWithNoReportStartsTheFirstScanAndWithOneStartsNone()
    {
        Harness h;
        h.model->scanIfReady();
        QVERIFY(h.model->scan().isScanning());
        QTRY_VERIFY(h.model->scan().hasReport() && !h.model->scan().isScanning());
        // The token tells scans apart. If it is unchanged after the second call, no new scan
        // began, not even one too short for isScanning to catch.
        const QUuid token = h.model->scan().scanToken();
        h.model->scanIfReady();
        QVERIFY(!h.model->scan().isScanning());
        QCOMPARE(h.model->scan().scanToken(), token);
        // Both calls refreshed the access, including the one that found a report and started
        // nothing.
        QCOMPARE(h.accessRefreshes, 2);
    }

    void comingToTheFrontWithoutAccessOrDuringOnboardingStartsNoScan()
    {
        Harness h;
        h.access = AccessState::needsDecision;
        h.model->scanIfReady();
        QVERIFY(!h.model->scan().isScanning());
        // The access is refreshed even though its state then refuses the scan.
        QCOMPARE(h.accessRefreshes, 1);

        h.access = AccessState::granted;
        h.onboarding = true;
        h.model->scanIfReady();
        QVERIFY(!h.model->scan().isScanning());
        // While the onboarding runs only its access step is refreshed.
        QCOMPARE(h.onboardingRefreshes, 1);
        // Still the one refresh from the first half; the call during the onboarding added none.
        QCOMPARE(h.accessRefreshes, 1);
    }

    void aFirstLaunchRecordsTheVersionStartsTheOnboardingAndWaitsWithTheScan()
    {
        Harness h;
        // The settings file is empty: no version and no preference, which is what makes this a
        // first run. The start hook then sets the onboarding flag, and that flag holds back the
        // scan.
        h.delegate->finishLaunching();
        QCOMPARE(h.model->launchKind(), LaunchKind::firstRun());
        QCOMPARE(h.preferences->stringValue(PreferenceKey::lastSeenVersion), std::optional<QString>(versionWithNotes()));
        QVERIFY(!h.model->hasWhatsNew());
        QVERIFY(!h.model->scan().isScanning());
        // The whole order is fixed, with the purge ahead of the scheduling steps. The purge hook
        // finishes without suspending, so the full chain has run by the time finishLaunching
        // returns and no wait is needed.
        QCOMPARE(h.calls, (std::vector<QString>{"startOnboarding", "purge", "notifications", "refreshAccess",
                                                 "scheduleNext", "catchUp"}));
        // The updater waits for the onboarding to finish.
        QVERIFY(!h.delegate->updates().started());
        QCOMPARE(int(h.afterOnboarding.size()), 1);
        // Runs the kept step, as the end of the onboarding would, and that is what starts the
        // updater.
        h.afterOnboarding.front()();
        QVERIFY(h.delegate->updates().started());
        QVERIFY(h.model->hasAutoPurge());
        // A repeated start must not purge again: the count stays at 1.
        h.model->startAutoPurge();
        QCOMPARE(std::count(h.calls.begin(), h.calls.end(), QStringLiteral("purge")), 1);
    }

    void aLaunchWithAStoredPreferenceButNoVersionIsAnUpgradeAndScans()
    {
        Harness h;
        // This one stored value is all that separates this launch from a first run. With no
        // version recorded, the upgrade carries nullopt for the version it came from.
        QVERIFY(h.preferences->set(PreferenceKey::developerMode, false));
        h.delegate->finishLaunching();
        QCOMPARE(h.model->launchKind(), LaunchKind::upgrade(std::nullopt));
        QVERIFY(h.delegate->updates().started());
        // The start hook leaves the onboarding off for an upgrade and the access is granted, so
        // nothing holds the scan back.
        QVERIFY(h.model->scan().isScanning());
        // The notes of the running version are shown; the version is recorded when they are dismissed.
        QVERIFY(h.model->hasWhatsNew());
        QVERIFY(!h.preferences->stringValue(PreferenceKey::lastSeenVersion));
        h.model->dismissWhatsNew();
        QCOMPARE(h.preferences->stringValue(PreferenceKey::lastSeenVersion), std::optional<QString>(versionWithNotes()));
        QTRY_VERIFY(!h.model->scan().isScanning());
    }

    void theWhatsNewCommandIsEnabledOnlyWithNothingElseInTheWay()
    {
        // The item only fills a confirm request further down; its command is never run.
        Harness h({makeItem("a", 10, ActionKind::command({"/usr/bin/rm", "x"}))});
        QVERIFY(h.model->canShowWhatsNew());
        h.onboarding = true;
        QVERIFY(!h.model->canShowWhatsNew());
        h.onboarding = false;

        h.mailHandler = false;
        // With no mail handler the text is kept as a fallback sheet, and that sheet blocks the
        // notes until it is cleared.
        h.model->writeToSupport(int(SupportKind::problem));
        QVERIFY(h.model->hasMailFallback());
        QVERIFY(!h.model->canShowWhatsNew());
        h.model->clearMailFallback();
        QVERIFY(h.model->canShowWhatsNew());

        // The confirm request below needs a real item, and the report that holds one exists only
        // after a scan.
        h.scanOnce();
        ScanItem risky = h.model->scan().report()->items().front();
        risky.irreversible = true;
        // Set directly and not by applying the item, so the sheet alone is in the way and no batch
        // is running.
        h.model->actions().setConfirmRequest(ConfirmRequest{QStringLiteral("confirm"), {risky}, {risky}, std::nullopt});
        QVERIFY(!h.model->canShowWhatsNew());
        h.model->actions().cancelConfirm();
        QVERIFY(h.model->canShowWhatsNew());

        // There are no notes for 0.0.1, so the command stays off although nothing else is open.
        Harness unknownVersion({}, QStringLiteral("0.0.1"));
        QVERIFY(!unknownVersion.model->canShowWhatsNew());
    }

    void theWhatsNewCommandShowsTheNotesOnceAndRaisesTheWindow()
    {
        Harness h;
        h.delegate->whatsNewCommand();
        QVERIFY(h.windowShown);
        QVERIFY(h.model->hasWhatsNew());
        QCOMPARE(h.model->whatsNewMap().value("origin").toString(), QStringLiteral("menu"));
        // Attached after the sheet is already up, so it shows that a second command leaves the
        // open sheet alone. The window is still raised both times, hence the 2 below.
        QSignalSpy changed(h.model, &AppModel::whatsNewChanged);
        h.delegate->whatsNewCommand();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(h.windowShows, 2);
        // A sheet from the menu records nothing.
        h.model->dismissWhatsNew();
        QVERIFY(!h.preferences->stringValue(PreferenceKey::lastSeenVersion));
    }

    void supportMailWithNoHandlerRaisesTheWindowAndKeepsTheFallback()
    {
        Harness h;
        // Opens What's New so that its closing can be seen later. This raises the window as well,
        // so the flag is reset before the support command.
        h.delegate->whatsNewCommand();
        h.windowShown = false;
        h.mailHandler = false;
        h.delegate->supportCommand(int(SupportKind::problem));
        QVERIFY(h.model->hasMailFallback());
        QVERIFY(h.windowShown);
        // Writing to support closes What's New first.
        QVERIFY(!h.model->hasWhatsNew());
        h.model->copyMailDetails();
        // What is copied must be the very text the fallback holds, and nothing else may have been
        // copied before it.
        QCOMPARE(h.copied, std::vector<QString>{h.model->support().fallback()->body});
        h.model->copySupportAddress();
        QCOMPARE(h.copied.back(), SupportMailer::supportAddress);

        // The second half has a handler: the mail goes out, the old fallback is dropped and the
        // window is left alone.
        h.windowShown = false;
        h.mailHandler = true;
        h.delegate->supportCommand(int(SupportKind::feature));
        QVERIFY(!h.model->hasMailFallback());
        QVERIFY(!h.windowShown);
        // With the fallback gone, Copy Details copies nothing.
        const auto before = h.copied.size();
        h.model->copyMailDetails();
        QCOMPARE(h.copied.size(), before);
    }

    void theFirstSectionCommandWhileTheOverviewShowsStillCountsAsARequest()
    {
        Harness h;
        Navigator& navigator = h.model->navigator();
        QCOMPARE(navigator.selection(), std::optional<SidebarSection>(SidebarSection::overview));
        // The serial counts requests and not changes. A command for the section already showing
        // leaves the selection equal, so only the serial tells that something was asked for.
        const auto serial = navigator.serial();
        h.delegate->showSectionCommand(1);
        QCOMPARE(navigator.selection(), std::optional<SidebarSection>(SidebarSection::overview));
        QCOMPARE(navigator.serial(), serial + 1);
        QVERIFY(h.windowShown);

        // A pending focus on an item page is dropped by that page's own command.
        navigator.show(SourceID::cursor, QStringLiteral("cursor.cache"), std::nullopt, false);
        // Showing an item of the cursor source selects the section that source belongs to and
        // leaves a focus on the item.
        QCOMPARE(navigator.selection(), std::optional<SidebarSection>(SidebarSection::aiApps));
        QVERIFY(navigator.focus().has_value());
        // The numbers stand for positions in the sidebar: 1 is the overview, 3 the AI apps and 5
        // the quarantine. The selection stays the same here, yet the focus must go.
        h.delegate->showSectionCommand(3);
        QCOMPARE(navigator.selection(), std::optional<SidebarSection>(SidebarSection::aiApps));
        QVERIFY(!navigator.focus().has_value());
        h.delegate->showSectionCommand(5);
        QCOMPARE(navigator.selection(), std::optional<SidebarSection>(SidebarSection::quarantine));
    }

    void theSettingsCommandWithTheWindowClosedReopensItOnSettings()
    {
        Harness h;
        h.windowShown = false; // the window was closed
        // One command does both: it raises the window and selects the section, so settings are not
        // chosen behind a closed window.
        h.delegate->settingsCommand();
        QVERIFY(h.windowShown);
        QCOMPARE(h.model->navigator().selection(), std::optional<SidebarSection>(SidebarSection::settings));
    }

    void quittingWhileABatchRunsWaitsForItAndQuittingWhenIdleIsImmediate()
    {
        const std::vector<ScanItem> items{makeItem("a", 10)};
        Harness h(items);
        h.scanOnce();
        h.executors.immediate = true;
        // The task is kept and not awaited, so the case can go on while the batch is held by the
        // fake executor.
        auto apply = h.model->actions().apply(items);
        QTRY_VERIFY(h.model->actions().isRunning());
        h.delegate->requestQuit();
        QCOMPARE(h.quits, 0);
        QVERIFY(h.delegate->isQuitting());
        // A second request while the first is waiting must not lead to a second quit; the count
        // ends at 1.
        h.delegate->requestQuit();
        // Ends the held batch with an outcome. The pending quit follows through the event loop, so
        // the next line waits for it.
        h.executors.executor->release(quarantined());
        QTRY_COMPARE(h.quits, 1);

        Harness idle;
        // With nothing running the quit happens inside the call, so no wait is needed.
        idle.delegate->requestQuit();
        QCOMPARE(idle.quits, 1);
    }

    void closingTheWindowQuitsUnlessMonitoringKeepsTheApplicationRunning()
    {
        // Monitoring is off unless it has been stored, so closing the window here means quitting.
        Harness h;
        h.delegate->windowClosed();
        QCOMPARE(h.quits, 1);
        QCOMPARE(h.minimises, 0);

        Harness monitoring;
        QVERIFY(monitoring.preferences->set(PreferenceKey::monitoringEnabled, true));
        // Without a tray the window goes to the task bar, so the daily checks go on.
        monitoring.delegate->windowClosed();
        QCOMPARE(monitoring.quits, 0);
        QCOMPARE(monitoring.minimises, 1);
        // Minimising must not leave the delegate in its quitting state, or the application would
        // count as on its way out.
        QVERIFY(!monitoring.delegate->isQuitting());
    }

    // Needs no harness: the rules are read straight from a settings file in a scratch folder.
    void cleanupRulesReadAsAllOrNothing()
    {
        TempDir home;
        UserDefaultsPreferences preferences(SettingsDomain(home.path() / "settings.json"));
        // Nothing stored yet reads as no rules and not as an error.
        QVERIFY(loadCleanupRules(preferences).empty());
        const auto rule = CleanupRule::make(QUuid::createUuid(), {SourceID::logs}, 30, 0);
        QVERIFY(rule);
        // Written by the same code that produces the stored text, so the count of 1 shows that
        // text and reader agree.
        QVERIFY(preferences.set(PreferenceKey::cleanupRules, CleanupRuleTexts::jsonString({*rule})));
        QCOMPARE(int(loadCleanupRules(preferences).size()), 1);
        // An empty list, a text broken off in the middle, and an object where a list belongs. Each
        // replaces the value before it, so the good rule stored above must not survive as a
        // leftover.
        for (const QString& text : {QStringLiteral("[]"), QStringLiteral("[{"), QStringLiteral("{}")}) {
            QVERIFY(preferences.set(PreferenceKey::cleanupRules, text));
            QVERIFY(loadCleanupRules(preferences).empty());
        }
        // One rule the decoder refuses voids the whole list.
        QVERIFY(preferences.set(PreferenceKey::cleanupRules,
                                QString::fromUtf8("[" + QJsonDocument(rule->toJson()).toJson() + ", {\"id\": 1}]")));
        // Zero and not one: the valid first rule is dropped together with the refused second.
        QVERIFY(loadCleanupRules(preferences).empty());
    }

    void theTrayItemExistsExactlyWhileMonitoringIsOn()
    {
        Harness h;
        int made = 0, removed = 0;
        // Counts the call to remove and not the destruction, so dropping the item without removing
        // it first would show as 0.
        struct Item : StatusItemPresenting {
            int* removed;
            explicit Item(int* r) : removed(r) {}
            void remove() override { ++*removed; }
        };
        // Starts as true, so the check further down fails if the factory never ran as well as when
        // a size is offered before a scan has found one.
        bool reclaimableBeforeAnyScan = true;
        h.statusFactory = [&](StatusMenuActions actions, std::function<void()>) {
            ++made;
            reclaimableBeforeAnyScan = actions.state().reclaimableBytes.has_value();
            return std::unique_ptr<StatusItemPresenting>(std::make_unique<Item>(&removed));
        };
        // With monitoring off the factory must not even be asked.
        h.delegate->syncStatusItem();
        QCOMPARE(made, 0);
        QVERIFY(h.preferences->set(PreferenceKey::monitoringEnabled, true));
        h.delegate->syncStatusItem();
        // Syncing again with nothing changed must keep the item that is there and not build a
        // second one.
        h.delegate->syncStatusItem();
        QCOMPARE(made, 1);
        QVERIFY(h.delegate->hasStatusItem());
        QVERIFY(!reclaimableBeforeAnyScan);
        QVERIFY(h.preferences->set(PreferenceKey::monitoringEnabled, false));
        // Switching monitoring off takes the item away at the next sync; setting the preference
        // alone is not relied on here.
        h.delegate->syncStatusItem();
        QCOMPARE(removed, 1);
        QVERIFY(!h.delegate->hasStatusItem());
    }
};

SORVALINE_APP_TEST_MAIN(AppModelTest)
#include "AppModelTest.moc"
