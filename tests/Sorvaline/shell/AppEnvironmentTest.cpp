// The composition root: what it builds, the disabled accounting inside tests, and the one lazy store.
#include "AppTestMain.h"
#include "TempDir.h"

#include "shell/AppEnvironment.h"
#include "shell/UnavailableShell.h"
#include "system/ProcessShellRunner.h"

#include <QDir>

#include <thread>

using namespace sorvaline;

class AppEnvironmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void insideTestsTheAccountingIsDisabledAndTheRestLive()
    {
        QVERIFY(AppEnvironment::runsInsideTestHarness());
        const AppEnvironment env = AppEnvironment::live();
        QCOMPARE(env.home, std::filesystem::path(QDir::homePath().toStdString()));
        QCOMPARE(env.stores, StoreLocations(PlatformLayout::current(env.home)));
        QCOMPARE(env.sources.size(), std::size_t(18));
        QVERIFY(!env.accounting.isEnabled);
        QVERIFY(dynamic_cast<const UnavailableShell*>(env.accounting.shell.get()));

        const auto* scan = dynamic_cast<const ProcessShellRunner*>(env.scanShell.get());
        const auto* action = dynamic_cast<const ProcessShellRunner*>(env.actionShell.get());
        QVERIFY(scan && action);
        QCOMPARE(scan->timeout, std::optional<double>(60.0));
        QCOMPARE(scan->killGrace, 2.0);
        QCOMPARE(action->timeout, std::nullopt);
        QCOMPARE(action->killGrace, 2.0);
        QVERIFY(env.processes && env.admin && env.runner && env.operationLock);
        QCOMPARE(env.operationLock->url(), env.stores.operationLock());
        // Building touched no store file.
        QVERIFY(!std::filesystem::exists(env.stores.applicationSupport()));
    }

    void theDisabledAccountingAnswersEmptyAndStartsNothing()
    {
        const AppAccounting accounting = AppAccounting::disabled();
        test::TempDir dir;
        dir.writeFile("big", std::string(100000, 'x'));
        QVERIFY(!accounting.hasFullDiskAccess(dir.path()));
        QVERIFY(accounting.otherUsers().empty());
        QCOMPARE(accounting.measure(dir.path(), {}), DirectoryStats{});
        QCOMPARE(accounting.statfsUsed("/"), std::nullopt);
        QCOMPARE(accounting.mountSource("/"), std::nullopt);
        const auto ran = accounting.shell->run(QStringLiteral("/usr/sbin/diskutil"), {QStringLiteral("list")});
        QVERIFY(!ran);
        QCOMPARE(ran.error(), ShellError::launchFailed(QStringLiteral("/usr/sbin/diskutil")));
        const auto limited = accounting.shell->runWithLimit(QStringLiteral("/bin/true"), {}, std::nullopt,
                                                            std::chrono::seconds(1));
        QCOMPARE(limited.error(), ShellError::launchFailed(QStringLiteral("/bin/true")));
    }

    void copiesAndConcurrentCallersShareOneQuarantineStore()
    {
        test::TempDir home;
        const AppEnvironment env = AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()),
                                                        AppAccounting::disabled());
        const AppEnvironment copy = env;
        std::shared_ptr<QuarantineStore> a, b;
        std::thread first([&] { a = env.quarantineStore().value_or(nullptr); });
        std::thread second([&] { b = copy.quarantineStore().value_or(nullptr); });
        first.join();
        second.join();
        QVERIFY(a);
        QCOMPARE(a, b);
        QCOMPARE(copy.quarantineStore().value_or(nullptr), a);
    }

    void anUnreadableManifestFailsUntilItIsRepaired()
    {
        test::TempDir home;
        const AppEnvironment env = AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()),
                                                        AppAccounting::disabled());
        const auto manifest = std::filesystem::relative(env.stores.quarantineManifest(), home.path());
        home.writeFile(manifest, "{ not a manifest");
        QVERIFY(!env.quarantineStore());
        QVERIFY(!env.quarantineStore());
        home.writeFile(manifest, R"({"version": 1, "entries": []})");
        const auto store = env.quarantineStore();
        QVERIFY(store && *store);
        QCOMPARE(env.quarantineStore().value_or(nullptr), *store);
    }

    void theExecutorReusesTheStoresAndIsBuiltOnceForEveryCopy()
    {
        test::TempDir home;
        const AppEnvironment env = AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()),
                                                        AppAccounting::disabled());
        const AppEnvironment copy = env;
        const auto options = [] { return ScanOptions::standard(); };
        const auto developerMode = [] { return false; };
        // The safety net built both stores first: the executor takes those, and copies get the same one.
        const auto quarantine = env.quarantineStore().value_or(nullptr);
        const auto archive = env.archiveStore().value_or(nullptr);
        QVERIFY(quarantine && archive);
        QCOMPARE(copy.archiveStore().value_or(nullptr), archive);
        std::shared_ptr<ActionExecutor> a, b;
        std::thread first([&] { a = env.executor(options, developerMode).value_or(nullptr); });
        std::thread second([&] { b = copy.executor(options, developerMode).value_or(nullptr); });
        first.join();
        second.join();
        QVERIFY(a);
        QCOMPARE(a, b);
        QCOMPARE(env.quarantineStore().value_or(nullptr), quarantine);
        QCOMPARE(env.archiveStore().value_or(nullptr), archive);
    }

    void noExecutorWhileAStoreCannotBeBuiltAndOneAfterTheRepair()
    {
        test::TempDir home;
        const AppEnvironment env = AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()),
                                                        AppAccounting::disabled());
        const auto options = [] { return ScanOptions::standard(); };
        const auto developerMode = [] { return true; };
        const auto manifest = std::filesystem::relative(env.stores.quarantineManifest(), home.path());
        home.writeFile(manifest, "{ not a manifest");
        const auto refused = env.executor(options, developerMode);
        QVERIFY(!refused);
        QVERIFY(std::holds_alternative<QuarantineError>(refused.error()));
        home.writeFile(manifest, R"({"version": 1, "entries": []})");
        const auto built = env.executor(options, developerMode);
        QVERIFY(built && *built);
        QCOMPARE(env.executor(options, developerMode).value_or(nullptr), *built);
    }
};

SORVALINE_APP_TEST_MAIN(AppEnvironmentTest)
#include "AppEnvironmentTest.moc"
