#include "AppTestMain.h"
#include "TempDir.h"

#include "shell/LiveMonitoring.h"
#include "testing/FakeDesktopNotifications.h"

#include <QSignalSpy>

using namespace sorvaline;

class LiveMonitoringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wiresNotificationsAndSystemNotices()
    {
        test::TempDir home;
        const AppEnvironment environment =
            AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()), AppAccounting::disabled());
        testing::FakeDesktopNotifications notifications;
        SystemClockEvents events;
        MonitorSettings settings{true, 10};

        LiveMonitoring::Inputs inputs;
        inputs.canStart = [] { return true; };
        inputs.settings = [&settings] { return settings; };
        inputs.cleanupRules = [] { return std::vector<CleanupRule>{}; };
        inputs.purge = []() -> QCoro::Task<> { co_return; };
        inputs.makeExecutor = []() -> QCoro::Task<ScheduledCleanup::ExecutorResult> {
            co_return ScheduledCleanup::ExecutorResult(ActionFailure(OtherFailure{QStringLiteral("none")}));
        };
        inputs.notifications = &notifications;
        inputs.clockEvents = &events;
        LiveMonitoring monitoring(environment, inputs);

        // Opening a posted notification reaches the shell with its route.
        std::vector<AlertRoute> opened;
        monitoring.notifier().onOpen = [&opened](const AlertRoute& route) { opened.push_back(route); };
        const RoutedAlert alert{Alert{AlertKind{AlertKind::BackupMissing{}}, QStringLiteral("t"), QStringLiteral("b")},
                                AlertRoute{std::nullopt, std::nullopt, SidebarSection::quarantine}};
        QCoro::waitFor(monitoring.notifying()->post(alert));
        notifications.open(0);
        QCOMPARE(opened, std::vector<AlertRoute>{alert.route});

        // Never checked: launching catches up at once. Without a scan there is no report, so the check
        // does not complete and nothing is recorded.
        QSignalSpy running(&monitoring.check(), &DailyCheck::isRunningChanged);
        monitoring.launched();
        QCOMPARE(running.count(), 2);
        QVERIFY(!monitoring.check().isRunning());
        QCOMPARE(monitoring.check().lastRun(), std::nullopt);

        // A wake looks again; a clock step or a zone change only reschedules.
        Q_EMIT events.didWake();
        QCOMPARE(running.count(), 4);
        Q_EMIT events.clockDidChange();
        QCOMPARE(running.count(), 4);
        Q_EMIT events.timeZoneDidChange();
        QCOMPARE(running.count(), 4);

        // Monitoring off: nothing starts.
        settings.enabled = false;
        Q_EMIT events.didWake();
        QCOMPARE(running.count(), 4);
        monitoring.stop();
    }
};

SORVALINE_APP_TEST_MAIN(LiveMonitoringTest)
#include "LiveMonitoringTest.moc"
