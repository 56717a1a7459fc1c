// The settings view model over recorded preferences and fake services: loading with defaults and
// repairs, writing only real changes, the callbacks, launch at login, the notification permission,
// cleanup rules and the deletion-log export.
#include "AppTestMain.h"
#include "testing/FakeLoginItem.h"
#include "testing/FakeNotificationAccess.h"
#include "testing/FakeSettingsServices.h"
#include "testing/RecordingPreferences.h"
#include "TempDir.h"

#include "actions/DeletionLog.h"
#include "platform/SettingsDomain.h"
#include "scan/ScanOptions.h"
#include "vocabulary/CleanupRuleTexts.h"
#include "services/UserDefaultsPreferences.h"
#include "viewmodels/SettingsViewModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimeZone>

using namespace sorvaline;
using namespace sorvaline::testing;

namespace {

// The fakes are shared with the view model, so a test can script an answer and read the recorded
// calls on the same objects. A view model works on these preferences, so it must be destroyed
// before its harness; declaring it after the harness takes care of that.
struct Harness {
    test::TempDir dir;
    RecordingPreferences prefs;
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    std::shared_ptr<CountingCrashReporter> reporter = std::make_shared<CountingCrashReporter>();
    std::shared_ptr<ScriptedSaveLocation> panel = std::make_shared<ScriptedSaveLocation>();
    std::shared_ptr<FakeNotificationAccess> notifications = std::make_shared<FakeNotificationAccess>();

    // A view model that asked and was never answered leaves its task waiting on the fake: drop what is
    // left unanswered and let those tasks run to their end, so none outlives the test.
    ~Harness()
    {
        // Dropping comes first, because a task still waiting for an answer would keep the count
        // above zero until the check times out.
        notifications->dropPending();
        QTRY_COMPARE(notifications->waiting, 0);
    }

    // Each call builds new ports over the same fakes and the same log path, so several view models
    // made from one harness share their state.
    SettingsPorts ports(CrashReportingConfiguration crash = CrashReportingConfiguration::notConfigured) const
    {
        return SettingsPorts{login, crash, reporter, DeletionLogExport{DeletionLog{dir / "deletions.jsonl"}}, panel};
    }
    // The view model reads its settings while it is being built, so stored values have to be in
    // place before this call.
    std::unique_ptr<SettingsViewModel> make(CrashReportingConfiguration crash = CrashReportingConfiguration::notConfigured)
    {
        return std::make_unique<SettingsViewModel>(prefs, ports(crash), notifications);
    }
    void writeLog(const QByteArray& lines) const
    {
        // Opening with WriteOnly cuts the file to nothing first, so each call replaces the whole
        // log.
        QFile file(QString::fromStdString((dir / "deletions.jsonl").string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }
};

// Time, size and kind are fixed, so equal ids give equal lines and the export test can compare
// file sizes. The line break at the end lets records be joined by simple addition.
QByteArray recordLine(const QString& id)
{
    DeletionRecord record;
    record.at = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    record.itemID = id;
    record.title = id;
    record.bytes = 1000;
    record.kind = QStringLiteral("quarantine");
    return record.encodedLine() + '\n';
}

// Writes the fields without checking them, which makes it possible to store rules that
// addCleanupRule would refuse.
QString ruleJson(const QString& id, const QStringList& sources, int days, qint64 bytes)
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("sources"), QJsonArray::fromStringList(sources)},
                       {QStringLiteral("minimumIdleDays"), days},
                       {QStringLiteral("minimumBytes"), bytes}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// An answer lets a waiting task go on, and its next step may itself be queued as an event, so
// several passes run such a chain. It does not wait for time to pass: only what is already queued
// or gets queued meanwhile is run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class SettingsViewModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshInstallLoadsDefaultsAndWritesNothing()
    {
        Harness h;
        auto vm = h.make();
        QCOMPARE(vm->monitoringEnabled(), false);
        QCOMPARE(vm->monitoringHour(), 10);
        QCOMPARE(vm->crashReportsEnabled(), false);
        QCOMPARE(vm->idleDays(), 30);
        QCOMPARE(vm->worktreeStaleDays(), 7);
        QCOMPARE(vm->githubMergeCheckEnabled(), true);
        QCOMPARE(vm->claudeAutoTidyEnabled(), false);
        QCOMPARE(vm->mcpCleanEnabled(), false);
        QVERIFY(vm->cleanupRules().empty());
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::notRegistered);
        // There is no permission value until the system has been asked, and loading alone does not
        // ask.
        QVERIFY(!vm->notificationPermission());
        // Defaults are used in memory and not written back, so a stored value always stems from a
        // change.
        QVERIFY(h.prefs.writes.isEmpty());
    }

    void storedValuesOutsideTheirRangesAreRepaired_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("loaded");
        // A bad hour falls back to the default 10, while a day count moves to its nearest limit: 3
        // idle days become 7 and 500 become 365. Hour 0 is valid and must not be taken for a
        // missing value.
        QTest::newRow("hour 24") << int(PreferenceKey::monitoringHour) << qint64(24) << 10;
        QTest::newRow("hour -1") << int(PreferenceKey::monitoringHour) << qint64(-1) << 10;
        QTest::newRow("hour 0") << int(PreferenceKey::monitoringHour) << qint64(0) << 0;
        QTest::newRow("idle 3") << int(PreferenceKey::idleDays) << qint64(3) << 7;
        QTest::newRow("idle 500") << int(PreferenceKey::idleDays) << qint64(500) << 365;
        QTest::newRow("idle -5") << int(PreferenceKey::idleDays) << qint64(-5) << 7;
        QTest::newRow("stale 0") << int(PreferenceKey::worktreeStaleDays) << qint64(0) << 1;
        // This value does not fit in 32 bits, so the limit has to be applied before narrowing. Cut
        // to an int first, it would be -727379968 and end up as 1 instead of 90.
        QTest::newRow("stale 10^12") << int(PreferenceKey::worktreeStaleDays) << qint64(1'000'000'000'000) << 90;
    }
    void storedValuesOutsideTheirRangesAreRepaired()
    {
        QFETCH(int, key);
        QFETCH(qint64, stored);
        QFETCH(int, loaded);
        Harness h;
        h.prefs.values[PreferenceKey(key)] = stored;
        auto vm = h.make();
        // Picks the getter that belongs to the row's key; a key other than the first two reads the
        // worktree days.
        const int value = PreferenceKey(key) == PreferenceKey::monitoringHour ? vm->monitoringHour()
            : PreferenceKey(key) == PreferenceKey::idleDays                   ? vm->idleDays()
                                                                              : vm->worktreeStaleDays();
        QCOMPARE(value, loaded);
        // The repair happens in memory only, and the stored value stays as it was.
        QVERIFY(h.prefs.writes.isEmpty());
    }

    void aValueOfAnotherKindCountsAsAbsent()
    {
        Harness h;
        // None of these texts is converted: "no" still gives the merge check its default of true,
        // and "7" would be a valid hour but gives 10.
        h.prefs.values[PreferenceKey::monitoringEnabled] = QStringLiteral("yes");
        h.prefs.values[PreferenceKey::githubMergeCheck] = QStringLiteral("no");
        h.prefs.values[PreferenceKey::monitoringHour] = QStringLiteral("7");
        auto vm = h.make();
        QCOMPARE(vm->monitoringEnabled(), false);
        QCOMPARE(vm->githubMergeCheckEnabled(), true);
        QCOMPARE(vm->monitoringHour(), 10);
    }

    void settingsRoundTripThroughTheSettingsFile()
    {
        Harness h;
        UserDefaultsPreferences file{SettingsDomain(h.dir / "settings.json")};
        {
            SettingsViewModel vm(file, h.ports(CrashReportingConfiguration::configured), h.notifications);
            // Each value set in this block differs from its default, because most of these setters
            // write nothing when the value stays the same.
            vm.setMonitoringHour(7);
            vm.setIdleDays(365);
            vm.setWorktreeStaleDays(1);
            vm.setGithubMergeCheckEnabled(false);
            vm.setMcpCleanEnabled(true);
            vm.setClaudeAutoTidyEnabled(true);
            vm.setCrashReportsEnabled(true);
            // Monitoring has to be on before the rule is added, since addCleanupRule does nothing
            // while it is off. The permission request this sends stays unanswered and is dropped
            // by the harness.
            vm.setMonitoringEnabled(true);
            vm.addCleanupRule({SourceID::cursor}, 30, 0);
        }
        // A second store is opened on the same path after the first view model is gone, so the
        // values have to come through the file.
        UserDefaultsPreferences reopened{SettingsDomain(h.dir / "settings.json")};
        SettingsViewModel vm(reopened, h.ports(CrashReportingConfiguration::configured), h.notifications);
        QCOMPARE(vm.monitoringEnabled(), true);
        QCOMPARE(vm.monitoringHour(), 7);
        QCOMPARE(vm.idleDays(), 365);
        QCOMPARE(vm.worktreeStaleDays(), 1);
        QCOMPARE(vm.githubMergeCheckEnabled(), false);
        QCOMPARE(vm.mcpCleanEnabled(), true);
        QCOMPARE(vm.claudeAutoTidyEnabled(), true);
        QCOMPARE(vm.crashReportsEnabled(), true);
        QCOMPARE(vm.cleanupRules().size(), std::size_t(1));
        QCOMPARE(vm.cleanupRules()[0].sources(), std::set<SourceID>{SourceID::cursor});
        // The core reads the scan thresholds from the same file.
        const ScanOptions options = ScanOptions::loadFromAppDefaults(h.dir / "settings.json");
        QCOMPARE(options.idleDays, 365);
        QCOMPARE(options.worktreeStaleDays, 1);
        QCOMPARE(options.githubMergeCheck, false);
        // Both flags must also be readable from the file without a view model, under the same
        // keys.
        QVERIFY(isAppFlagEnabled(AppFlag::mcpCleanEnabled, h.dir / "settings.json"));
        QVERIFY(isAppFlagEnabled(AppFlag::claudeAutoTidy, h.dir / "settings.json"));
    }

    void settersIgnoreEqualAndOutOfRangeValuesAndAcceptTheEdges()
    {
        Harness h;
        auto vm = h.make();
        int schedules = 0;
        vm->onScheduleChange = [&] { ++schedules; };
        QSignalSpy idle(vm.get(), &SettingsViewModel::idleDaysChanged);
        // These calls mix values just outside each range, such as 24 and -1 or 6 and 366, with the
        // values already loaded. A setter drops a bad value, whereas loading repairs it: a stored
        // 3 becomes 7 idle days, but setting 6 changes nothing.
        vm->setMonitoringHour(24);
        vm->setMonitoringHour(-1);
        vm->setMonitoringHour(10);
        vm->setIdleDays(6);
        vm->setIdleDays(366);
        vm->setIdleDays(30);
        vm->setWorktreeStaleDays(91);
        vm->setWorktreeStaleDays(0);
        vm->setWorktreeStaleDays(7);
        vm->setGithubMergeCheckEnabled(true);
        vm->setMcpCleanEnabled(false);
        vm->setClaudeAutoTidyEnabled(false);
        vm->setMonitoringEnabled(false);
        QVERIFY(h.prefs.writes.isEmpty());
        QCOMPARE(schedules, 0);
        QCOMPARE(idle.count(), 0);

        // 365, 1 and 23 are the last valid values at their ends of the ranges.
        vm->setIdleDays(365);
        vm->setWorktreeStaleDays(1);
        vm->setMonitoringHour(23);
        QCOMPARE(h.prefs.writes,
                 QStringList({"idleDays=365", "worktreeStaleDays=1", "monitoringHour=23"}));
        QCOMPARE(idle.count(), 1);
        // Of the three changes only the hour touches the schedule; the day limits do not call
        // back.
        QCOMPARE(schedules, 1);
    }

    void monitoringOnCallsBothCallbacksThenAsksForPermission()
    {
        Harness h;
        auto vm = h.make();
        QStringList events;
        vm->onMonitoringChange = [&](bool on) { events.append(on ? "monitoring on" : "monitoring off"); };
        vm->onScheduleChange = [&] { events.append("schedule"); };
        vm->setMonitoringEnabled(true);
        // The order is part of the check: the monitoring state is announced before the schedule.
        QCOMPARE(events, QStringList({"monitoring on", "schedule"}));
        QCOMPARE(h.prefs.writes, QStringList({"monitoringEnabled=true"}));
        QCOMPARE(h.notifications->authorizationRequests, 1);
        // Set as soon as the request goes out, before any answer has arrived.
        QVERIFY(vm->hasRequestedAuthorization());
        // The exchange has two steps: once the request is answered the task reads the permission,
        // and the answer to that read sets the name. Each answer needs its own settle, because the
        // next step is only reached through the event loop.
        QVERIFY(h.notifications->answerRequest());
        settle();
        QCOMPARE(h.notifications->permissionReads, 1);
        QVERIFY(h.notifications->answerRead(NotificationPermission::denied));
        settle();
        QCOMPARE(vm->notificationPermissionName(), QStringLiteral("denied"));

        events.clear();
        vm->setMonitoringEnabled(false);
        QCOMPARE(events, QStringList({"monitoring off", "schedule"}));
        // Turning monitoring off sends no further request.
        QCOMPARE(h.notifications->authorizationRequests, 1);
    }

    void crashConsentIsIgnoredWithoutConfigurationAndAppliedEveryTimeWithIt()
    {
        {
            Harness h;
            // The stored consent is true, yet it loads as false because this build has nothing to
            // report to. The setter is ignored in the same way and reaches neither the preferences
            // nor the reporter.
            h.prefs.values[PreferenceKey::crashReportsEnabled] = true;
            auto vm = h.make(CrashReportingConfiguration::notConfigured);
            QCOMPARE(vm->crashReportsEnabled(), false);
            vm->setCrashReportsEnabled(true);
            QCOMPARE(vm->crashReportsEnabled(), false);
            QVERIFY(h.prefs.writes.isEmpty());
            QVERIFY(h.reporter->calls.isEmpty());
            QCOMPARE(vm->crashReportsNote(), QStringLiteral("Crash reporting is not set up in this build."));
        }
        Harness h;
        auto vm = h.make(CrashReportingConfiguration::configured);
        QSignalSpy changed(vm.get(), &SettingsViewModel::crashReportsEnabledChanged);
        // Unlike most other setters, this one also acts on an unchanged value. The three calls
        // give three writes and three reporter calls, but only the step from false to true sends
        // the signal.
        vm->setCrashReportsEnabled(false);
        vm->setCrashReportsEnabled(true);
        vm->setCrashReportsEnabled(true);
        QCOMPARE(h.prefs.writes, QStringList({"crashReportsEnabled=false", "crashReportsEnabled=true", "crashReportsEnabled=true"}));
        QCOMPARE(h.reporter->calls, QStringList({"stop", "start", "start"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(vm->crashReportsNote(), QStringLiteral("Sends crash details without file names or paths. Off by default."));
    }

    void launchAtLoginEnablesDisablesAndReportsFailure()
    {
        Harness h;
        auto vm = h.make();
        QSignalSpy status(vm.get(), &SettingsViewModel::loginItemStatusChanged);
        vm->setLaunchAtLogin(true);
        QCOMPARE(h.login->registerCalls, 1);
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::enabled);
        QVERIFY(vm->launchAtLoginOn());
        QVERIFY(!vm->loginItemError());
        vm->setLaunchAtLogin(false);
        QCOMPARE(h.login->unregisterCalls, 1);
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::notRegistered);
        // One signal for switching on and one for switching off.
        QCOMPARE(status.count(), 2);

        // From here the fake refuses the change. The status must stay as it was, without a signal,
        // and only the error text tells the user.
        h.login->failure = QStringLiteral("read-only folder");
        vm->setLaunchAtLogin(true);
        QCOMPARE(vm->loginItemError(), std::optional<QString>(QStringLiteral("Launch at login could not be changed. Nothing was changed.")));
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::notRegistered);
        QCOMPARE(status.count(), 2);
        h.login->failure.reset();
        vm->setLaunchAtLogin(true);
        // A later success clears the old error.
        QVERIFY(!vm->loginItemError());
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::enabled);
    }

    void refreshReadsTheLoginItemAndTheLog()
    {
        Harness h;
        auto vm = h.make();
        h.login->currentStatus = LoginItemStatus::requiresApproval;
        // The view model keeps the status it loaded, so a change made outside it shows only after
        // a refresh. The same goes for the log written below.
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::notRegistered);
        QVERIFY(!vm->canExportDeletionLog());
        h.writeLog(recordLine("a"));
        vm->refresh();
        QCOMPARE(vm->loginItemStatus(), LoginItemStatus::requiresApproval);
        // An item that waits for approval already counts as switched on, although it is not
        // enabled yet.
        QVERIFY(vm->launchAtLoginOn());
        QVERIFY(vm->canExportDeletionLog());
    }

    void monitoringNoteAndScheduleText()
    {
        Harness h;
        h.prefs.values[PreferenceKey::monitoringHour] = 7;
        auto vm = h.make();
        // Hours are padded to two digits, so 7 shows as 07:00 and 0 as 00:00.
        QCOMPARE(vm->scheduleText(), QStringLiteral("Checks once a day at 07:00."));
        // The note needs two things at once: monitoring on and launch at login off. The steps
        // below switch on one after the other, so it appears and goes away again.
        QVERIFY(!vm->monitoringNote());
        vm->setMonitoringEnabled(true);
        QCOMPARE(vm->monitoringNote(), std::optional<QString>(QStringLiteral("Daily checks run only while Sorvaline is open.")));
        vm->setLaunchAtLogin(true);
        QVERIFY(!vm->monitoringNote());
        vm->setMonitoringHour(0);
        QCOMPARE(vm->scheduleText(), QStringLiteral("Checks once a day at 00:00."));
        vm->setMonitoringHour(23);
        QCOMPARE(vm->scheduleText(), QStringLiteral("Checks once a day at 23:00."));
    }

    void showingThePageTwiceAsksTheSystemOnlyOnce()
    {
        Harness h;
        h.prefs.values[PreferenceKey::monitoringEnabled] = true;
        auto vm = h.make();
        // The first round goes through the full exchange: read, request, refusal, read again. The
        // second round gets the same undetermined answer but must stop after the read.
        for (int shown = 0; shown < 2; ++shown) {
            vm->startRefreshingNotificationPermission();
            QVERIFY(h.notifications->answerRead(NotificationPermission::notDetermined));
            settle();
            if (shown == 0) {
                QCOMPARE(h.notifications->authorizationRequests, 1);
                QVERIFY(h.notifications->answerRequest(AuthorizationAnswer{false, QStringLiteral("refused")}));
                settle();
                // The permission still reads as undetermined after the refusal, so that value
                // alone cannot tell whether the user was asked. Without a memory of the request,
                // every visit to the page would ask again.
                QVERIFY(h.notifications->answerRead(NotificationPermission::notDetermined));
                settle();
            }
        }
        QCOMPARE(h.notifications->authorizationRequests, 1);
        QCOMPARE(vm->notificationPermissionName(), QStringLiteral("notDetermined"));
    }

    void theLaunchCheckStartsAtMostOneTaskAndOnlyWithMonitoringOn()
    {
        Harness off;
        auto quiet = off.make();
        quiet->checkNotificationPermission();
        // With monitoring off, the check does not even read the permission.
        QCOMPARE(off.notifications->permissionReads, 0);

        Harness h;
        h.prefs.values[PreferenceKey::monitoringEnabled] = true;
        auto vm = h.make();
        vm->checkNotificationPermission();
        // The first read is still unanswered here, so this call must not start a second one.
        vm->checkNotificationPermission();
        QCOMPARE(h.notifications->permissionReads, 1);
        QVERIFY(h.notifications->answerRead(NotificationPermission::allowed));
        settle();
        QCOMPARE(vm->notificationPermissionName(), QStringLiteral("allowed"));
        // The check also stays used up after its task has ended.
        vm->checkNotificationPermission();
        QCOMPARE(h.notifications->permissionReads, 1);
        // The permission was already allowed, so there was nothing to ask for.
        QCOMPARE(h.notifications->authorizationRequests, 0);
    }

    void aPermissionAnswerAfterTheViewModelIsGoneChangesNothing()
    {
        Harness h;
        h.prefs.values[PreferenceKey::monitoringEnabled] = true;
        auto vm = h.make();
        vm->startRefreshingNotificationPermission();
        // The read is still open when the view model goes away, and the task waiting for it lives
        // on.
        vm.reset();
        // With monitoring on, this is the answer that would lead to a request, so the zero below
        // shows that the task stopped.
        QVERIFY(h.notifications->answerRead(NotificationPermission::notDetermined));
        settle();
        QCOMPARE(h.notifications->authorizationRequests, 0);
    }

    void cleanupRulesAreAddedOnlyWhenValidAndStoredWhole()
    {
        Harness h;
        auto vm = h.make();
        // The rule itself is valid and is refused only because monitoring is off.
        vm->addCleanupRule({SourceID::cursor}, 30, 0);
        QVERIFY(vm->cleanupRules().empty());
        // The stored value is read only while a view model is being built, so a new one is made.
        h.prefs.values[PreferenceKey::monitoringEnabled] = true;
        vm = h.make();
        vm->developerModeReader = [] { return false; };
        // Each of these four calls breaks a single limit: no source, 6 days below the minimum of
        // 7, 366 above the maximum of 365, and a negative size.
        vm->addCleanupRule(std::set<SourceID>{}, 30, 0);
        vm->addCleanupRule({SourceID::cursor}, 6, 0);
        vm->addCleanupRule({SourceID::cursor}, 366, 0);
        vm->addCleanupRule({SourceID::cursor}, 30, -1);
        // Not offered now, or never offered.
        vm->addCleanupRule({SourceID::xcode}, 30, 0);
        vm->addCleanupRule({SourceID::docker}, 30, 0);
        // One source that is not offered rejects the whole rule; it is not stored with the
        // remaining source.
        vm->addCleanupRule({SourceID::systemData, SourceID::cursor}, 30, 0);
        QVERIFY(vm->cleanupRules().empty());
        QVERIFY(h.prefs.writes.isEmpty());

        QSignalSpy changed(vm.get(), &SettingsViewModel::cleanupRulesChanged);
        vm->addCleanupRule({SourceID::cursor, SourceID::localModels}, 30, 0);
        // The reader is asked again for each rule, so the new answer counts without rebuilding the
        // view model.
        vm->developerModeReader = [] { return true; };
#if !defined(__APPLE__)
        // Developer mode on, and still no Xcode here.
        vm->addCleanupRule(QStringList{"xcode"}, 60, 100'000'000);
        vm->addCleanupRule(QStringList{"simulators"}, 60, 100'000'000);
        QCOMPARE(vm->cleanupRules().size(), std::size_t(1));
#endif
        vm->addCleanupRule(QStringList{"worktrees"}, 60, 100'000'000);
        // An unknown source name leaves no source to act on, so nothing is added.
        vm->addCleanupRule(QStringList{"nonsense"}, 60, 0);
        QCOMPARE(vm->cleanupRules().size(), std::size_t(2));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(vm->cleanupRules().back().sources(), std::set<SourceID>{SourceID::worktrees});
        // Each accepted rule causes one write, which holds the whole list and not just the new
        // rule.
        QCOMPARE(h.prefs.writes.size(), 2);
        QCOMPARE(h.prefs.stringValue(PreferenceKey::cleanupRules), std::optional<QString>(CleanupRuleTexts::jsonString(vm->cleanupRules())));
        QCOMPARE(vm->cleanupRuleCount(), 2);
        // The same list object is used again after the removal below, so it has to follow the
        // rules by itself.
        auto* list = qobject_cast<QAbstractItemModel*>(vm->cleanupRuleList());
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->index(1, 0).data(CleanupRuleListModel::idRole).toString(), vm->lastCleanupRuleID());

        // An id that matches no rule causes no write.
        vm->removeCleanupRule(QUuid::createUuid());
        QCOMPARE(h.prefs.writes.size(), 2);
        vm->removeCleanupRule(vm->cleanupRules().front().id());
        QCOMPARE(vm->cleanupRules().size(), std::size_t(1));
        QCOMPARE(h.prefs.writes.size(), 3);
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->index(0, 0).data(CleanupRuleListModel::sourceNamesRole).toString(), QStringLiteral("Worktrees"));
    }

    void oneBrokenStoredRuleDoesNotEmptyTheList()
    {
        const QString good1 = ruleJson("6F9619FF-8B86-D011-B42D-00C04FC964FF", {"cursor"}, 30, 0);
        // Loading keeps this rule although adding one for the same source is refused on some
        // platforms: what is offered now does not decide what stays stored.
        const QString good2 = ruleJson("7F9619FF-8B86-D011-B42D-00C04FC964FF", {"xcode"}, 14, 5);
        // 3 days is below the minimum of 7. Unlike the plain day settings, a rule with a bad value
        // is dropped and not repaired.
        const QString badDays = ruleJson("8F9619FF-8B86-D011-B42D-00C04FC964FF", {"cursor"}, 3, 0);
        const QString badSource = ruleJson("9F9619FF-8B86-D011-B42D-00C04FC964FF", {"nonsense"}, 30, 0);
        Harness h;
        // The broken entries sit between the good ones, and 42 is not even an object, so reading
        // has to go on after each failure.
        h.prefs.values[PreferenceKey::cleanupRules]
            = "[" + good1 + "," + badDays + ",42," + badSource + "," + good2 + "]";
        h.prefs.values[PreferenceKey::monitoringEnabled] = true;
        auto vm = h.make();
        QCOMPARE(vm->cleanupRules().size(), std::size_t(2));
        // The good rules keep their stored order.
        QCOMPARE(vm->cleanupRules()[0].minimumIdleDays(), 30);
        QCOMPARE(vm->cleanupRules()[1].minimumIdleDays(), 14);
        // The next save keeps both good rules.
        vm->addCleanupRule({SourceID::localModels}, 30, 0);
        const auto stored = SettingsViewModel::decodeCleanupRules(h.prefs.stringValue(PreferenceKey::cleanupRules));
        // The two rules that were kept and the new one make 3; the broken entries are gone from
        // the stored text.
        QCOMPARE(stored.size(), std::size_t(3));

        // Text that cannot be parsed, or that holds an object where a list is expected, gives an
        // empty list and no error.
        for (const QString& text : {QStringLiteral("not json"), QStringLiteral("{}"), QStringLiteral("")})
            QVERIFY(SettingsViewModel::decodeCleanupRules(text).empty());
    }

    void exportWritesTheCSVAndReportsEachFailure()
    {
        Harness h;
        auto vm = h.make();
        h.writeLog(recordLine("a") + recordLine("b"));
        const auto destination = h.dir / "out.csv";
        QVERIFY(vm->exportDeletionLog(destination));
        QCOMPARE(vm->exportMessage(), std::optional<QString>(QStringLiteral("Deletion log saved.")));
        QVERIFY(std::filesystem::file_size(destination) > 0);

        // The parent folder does not exist, and the export does not create it.
        QVERIFY(!vm->exportDeletionLog(h.dir / "missing-folder" / "out.csv"));
        QCOMPARE(vm->exportMessage(), std::optional<QString>(QStringLiteral("The file could not be saved. Nothing was changed.")));

        // A spoilt line is left out and counted; the records around it are still exported.
        h.writeLog(recordLine("a") + "{not a record}\n" + recordLine("b"));
        QVERIFY(vm->exportDeletionLog(h.dir / "other.csv"));
        QCOMPARE(vm->exportMessage(), std::optional<QString>(QStringLiteral(
                                          "Deletion log saved. 1 line could not be read and was left out.")));
        // Both exports hold the same two records, so equal sizes show that the spoilt line left
        // nothing behind in the file.
        QCOMPARE(std::filesystem::file_size(h.dir / "other.csv"), std::filesystem::file_size(destination));

        // A log that cannot be read at all exports nothing.
        std::filesystem::remove(h.dir / "deletions.jsonl");
        // A folder in place of the log exists but cannot be read as a file, which sets this case
        // apart from a log that is merely missing.
        std::filesystem::create_directory(h.dir / "deletions.jsonl");
        QVERIFY(!vm->exportDeletionLog(h.dir / "third.csv"));
        QCOMPARE(vm->exportMessage(),
                 std::optional<QString>(DeletionLogError(DeletionLogError::Kind::unreadable).description()));
        // The log is read before the destination is created, so a failed read leaves no empty
        // file.
        QVERIFY(!std::filesystem::exists(h.dir / "third.csv"));
    }

    void exportOntoTheLogItselfIsRefusedAndTheLogKept()
    {
        Harness h;
        auto vm = h.make();
        const QByteArray log = recordLine("a");
        h.writeLog(log);
        // The folder has to exist, or the path that goes through it and back with ".." would not
        // resolve.
        std::filesystem::create_directories(h.dir / "sub");
        std::filesystem::create_symlink(h.dir / "deletions.jsonl", h.dir / "link.csv");
        // Three spellings of the same file: its plain path, a detour through a folder, and a
        // symbolic link. Comparing the path texts would catch only the first.
        for (const auto& destination : {h.dir / "deletions.jsonl", h.dir / "sub" / ".." / "deletions.jsonl", h.dir / "link.csv"}) {
            QVERIFY(!vm->exportDeletionLog(destination));
            QCOMPARE(vm->exportMessage(), std::optional<QString>(QStringLiteral("The file could not be saved. Nothing was changed.")));
        }
        QFile file(QString::fromStdString((h.dir / "deletions.jsonl").string()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte by byte, because merely opening the log for writing would already have
        // emptied it.
        QCOMPARE(file.readAll(), log);
    }

    void thePanelSuggestsTheNameAndACancelChangesNothing()
    {
        Harness h;
        auto vm = h.make();
        h.writeLog(recordLine("a"));
        QSignalSpy message(vm.get(), &SettingsViewModel::exportMessageChanged);
        // The panel has no answer set, which counts as a cancel: the call returns false but leaves
        // no message, so it does not look like a failed export.
        QVERIFY(!vm->exportDeletionLogThroughPanel());
        // The name is suggested before the user decides, so it is recorded even though the panel
        // was cancelled.
        QCOMPARE(h.panel->suggestedNames, QStringList({"Sorvaline Deletion Log.csv"}));
        QCOMPARE(message.count(), 0);
        QVERIFY(!vm->exportMessage());
        h.panel->answer = h.dir / "chosen.csv";
        QVERIFY(vm->exportDeletionLogThroughPanel());
        QVERIFY(std::filesystem::exists(h.dir / "chosen.csv"));
    }
};

SORVALINE_APP_TEST_MAIN(SettingsViewModelTest)

#include "SettingsViewModelTest.moc"
