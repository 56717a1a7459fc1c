// The settings page's live ports: what a build without a crash-report endpoint gets, where the
// deletion log and the helper are, and the autostart entry as the login item.
#include "AppTestMain.h"
#include "TempDir.h"

#include "services/AppBundle.h"
#include "vocabulary/AppEnvironment.h"
#include "shell/LiveSettingsPorts.h"
#include "viewmodels/SettingsViewModel.h"
#include "vocabulary/CommandLineTool.h"
#include "testing/FakeNotificationAccess.h"
#include "testing/RecordingPreferences.h"

#include <QCoreApplication>

using namespace sorvaline;

class LiveSettingsPortsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLivePortsOverTheEnvironment()
    {
        test::TempDir home;
        const AppEnvironment env = AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()),
                                                        AppAccounting::disabled());
        const SettingsPorts ports = makeLiveSettingsPorts(env);
        QCOMPARE(ports.deletionLog.log.url, env.stores.deletionLog());
        QVERIFY(ports.loginItem);
        QVERIFY(ports.crashReporter);
        QVERIFY(ports.savePanel);
        // A build with no endpoint cannot switch crash reports on.
        if (!AppBundle::main().info.contains(AppBundle::crashReportEndpointKey)) {
            QCOMPARE(ports.crashConfiguration, CrashReportingConfiguration::notConfigured);
            testing::RecordingPreferences prefs;
            SettingsViewModel vm(prefs, ports, std::make_shared<testing::FakeNotificationAccess>());
            vm.setCrashReportsEnabled(true);
            QVERIFY(!vm.crashReportsEnabled());
            QVERIFY(prefs.writes.isEmpty());
            QCOMPARE(vm.crashReportsNote(), QStringLiteral("Crash reporting is not set up in this build."));
        }
        // The autostart entry lives under the test's scratch configuration folder.
        QCOMPARE(ports.loginItem->status(), LoginItemStatus::notRegistered);
    }

    void theHelperSitsUnderThePrefixOfTheProgram()
    {
        const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
        QCOMPARE(installedHelperPath(), (program.parent_path() / "libexec/sorvaline/sorvaline").lexically_normal());
    }
};

SORVALINE_APP_TEST_MAIN(LiveSettingsPortsTest)

#include "LiveSettingsPortsTest.moc"
