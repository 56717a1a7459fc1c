// The composition root: what it builds, the disabled accounting inside tests, and the one lazy store.
#include "AppTestMain.h"
#include "TempDir.h"

#include "vocabulary/AppEnvironment.h"
#include "vocabulary/UnavailableShell.h"
#include "system/ProcessShellRunner.h"

#include <QDir>

#include <thread>

using namespace sorvaline;

// The first two cases go through live(), which takes the home of the running process. The cases
// about stores go through make() with a scratch home and disabled accounting, so the manifests
// they write stay inside that folder.
class AppEnvironmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void insideTestsTheAccountingIsDisabledAndTheRestLive()
    {
        // The disabled accounting checked below depends on the process being recognised as a test
        // run, so that is settled first.
        QVERIFY(AppEnvironment::runsInsideTestHarness());
        const AppEnvironment env = AppEnvironment::live();
        // live() resolves links in the home, as the next case shows, while QDir::homePath() leaves
        // them in, so this equality needs a test home that contains no link.
        QCOMPARE(env.home, std::filesystem::path(QDir::homePath().toStdString()));
        QCOMPARE(env.stores, StoreLocations(PlatformLayout::current(env.home)));
        // An exact count: adding or removing a scan source means changing this number too.
        QCOMPARE(env.sources.size(), std::size_t(18));
        QVERIFY(!env.accounting.isEnabled);
        QVERIFY(dynamic_cast<const UnavailableShell*>(env.accounting.shell.get()));

        // The environment holds its shells through a base type. The cast gives null for any other
        // kind, so both pointers are checked before they are read.
        const auto* scan = dynamic_cast<const ProcessShellRunner*>(env.scanShell.get());
        const auto* action = dynamic_cast<const ProcessShellRunner*>(env.actionShell.get());
        QVERIFY(scan && action);
        // The two shells differ in their timeout, 60.0 for scans and none set for actions, and
        // share a kill grace of 2.0.
        QCOMPARE(scan->timeout, std::optional<double>(60.0));
        QCOMPARE(scan->killGrace, 2.0);
        QCOMPARE(action->timeout, std::nullopt);
        QCOMPARE(action->killGrace, 2.0);
        QVERIFY(env.processes && env.admin && env.runner && env.operationLock);
        QCOMPARE(env.operationLock->url(), env.stores.operationLock());
        // Building touched no store file.
        QVERIFY(!std::filesystem::exists(env.stores.applicationSupport()));
    }

    void aHomeReachedThroughALinkIsTakenAsTheFolderItResolvesTo()
    {
        // Actions refuse paths that run through a link, so items must not inherit one from the home.
        const sorvaline::test::TempDir dir;
        // The link stands in for the parent folder and not for the home itself: linked points at
        // real, so linked/user and real/user are the same folder and the whole path has to be
        // resolved.
        const auto real = dir.makeDir("real/user");
        std::filesystem::create_directory_symlink(dir / "real", dir / "linked");
        // HOME belongs to the whole process. It is put back before the first check, because a
        // failing QCOMPARE returns at once and would leave the later cases with the scratch home.
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString((dir / "linked/user").string()));
        const AppEnvironment env = AppEnvironment::live();
        qputenv("HOME", savedHome);
        // The expectation is made canonical as well, since the scratch folder may itself lie below
        // a link.
        QCOMPARE(env.home, std::filesystem::canonical(real));
        // The store paths must derive from the resolved home; built from the raw one they would
        // still run through the link.
        QCOMPARE(env.stores, StoreLocations(PlatformLayout::current(env.home)));
    }

    // Program folder and the files laid out around it, relative to a scratch prefix; an empty expectation
    // means no archiver is found, so archiving keeps being refused.
    void theArchiverIsFoundBesideTheProgram_data()
    {
        // Files under "executables" are written with mode 0755 and those under "others" with 0644;
        // a name in "others" that ends in a slash becomes a folder.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("expected");
        // In a build tree the archiver sits in a sibling of the program folder: from
        // build/Sorvaline up to build, then down to tools.
        QTest::newRow("build tree") << "build/Sorvaline" << QStringList{"build/tools/sorvaline-zip"} << QStringList{}
                                    << "build/tools/sorvaline-zip";
        // Installed, the way is one step up from usr/bin and down into libexec/sorvaline.
        QTest::newRow("installed") << "usr/bin" << QStringList{"usr/libexec/sorvaline/sorvaline-zip"}
                                   << QStringList{} << "usr/libexec/sorvaline/sorvaline-zip";
        // Both candidates exist here, so the row fixes the order in which they are tried.
        QTest::newRow("build tree first")
            << "build/Sorvaline"
            << QStringList{"build/tools/sorvaline-zip", "build/libexec/sorvaline/sorvaline-zip"} << QStringList{}
            << "build/tools/sorvaline-zip";
        QTest::newRow("not executable") << "usr/bin" << QStringList{}
                                        << QStringList{"usr/libexec/sorvaline/sorvaline-zip"} << "";
        // A folder normally carries execute bits too, so checking the permissions alone would
        // accept it.
        QTest::newRow("a folder of that name") << "build/Sorvaline" << QStringList{}
                                               << QStringList{"build/tools/sorvaline-zip/"} << "";
        QTest::newRow("nothing beside it") << "opt/elsewhere/bin" << QStringList{} << QStringList{} << "";
        // The archiver exists under the same prefix but not beside usr/bin, which shows the search
        // does not wander into other trees.
        QTest::newRow("only in another tree") << "usr/bin" << QStringList{"build/tools/sorvaline-zip"}
                                              << QStringList{} << "";
    }
    void theArchiverIsFoundBesideTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, executables);
        QFETCH(QStringList, others);
        QFETCH(QString, expected);
        test::TempDir prefix;
        // The program folder has to be made separately, as no listed file lies inside it.
        prefix.makeDir(program.toStdString());
        for (const QString& file : executables) {
            const auto path = prefix.writeFile(file.toStdString(), "#!/bin/sh\n");
            // The mode is set explicitly so that the outcome does not hang on the umask of the
            // test run.
            std::filesystem::permissions(path, std::filesystem::perms(0755));
        }
        for (const QString& file : others) {
            if (file.endsWith(u'/'))
                prefix.makeDir(file.toStdString());
            else
                std::filesystem::permissions(prefix.writeFile(file.toStdString(), "#!/bin/sh\n"),
                                             std::filesystem::perms(0644));
        }
        // Paths compare by their text, so the answer must come without ".." steps:
        // usr/bin/../libexec would not equal usr/libexec.
        const auto found = AppEnvironment::archiverBeside(prefix / program.toStdString());
        if (expected.isEmpty())
            QCOMPARE(found, std::nullopt);
        else
            QCOMPARE(found, std::optional<std::filesystem::path>(prefix / expected.toStdString()));
    }

    void theDisabledAccountingAnswersEmptyAndStartsNothing()
    {
        const AppAccounting accounting = AppAccounting::disabled();
        test::TempDir dir;
        // With 100000 bytes in the folder a real measurement could not come out empty, so the
        // empty result below means nothing was measured.
        dir.writeFile("big", std::string(100000, 'x'));
        QVERIFY(!accounting.hasFullDiskAccess(dir.path()));
        QVERIFY(accounting.otherUsers().empty());
        QCOMPARE(accounting.measure(dir.path(), {}), DirectoryStats{});
        QCOMPARE(accounting.statfsUsed("/"), std::nullopt);
        QCOMPARE(accounting.mountSource("/"), std::nullopt);
        // The refusal takes the form of a failed launch naming the requested command, so callers
        // need no separate case for disabled accounting.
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
        // Copied before any store exists, so the two can agree only through state they share, not
        // through a finished pointer that was copied along.
        const AppEnvironment copy = env;
        std::shared_ptr<QuarantineStore> a, b;
        // Each thread writes a variable of its own, read only after the joins. A failure becomes
        // null, which is why a is checked first: two nulls would also compare equal.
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
        // The scratch folder's writeFile is given a path relative to that folder, so the absolute
        // manifest path is cut down to one.
        const auto manifest = std::filesystem::relative(env.stores.quarantineManifest(), home.path());
        home.writeFile(manifest, "{ not a manifest");
        QVERIFY(!env.quarantineStore());
        // Asked twice, so that a failed first attempt neither leaves a half-built store behind nor
        // turns into a success.
        QVERIFY(!env.quarantineStore());
        home.writeFile(manifest, R"({"version": 1, "entries": []})");
        const auto store = env.quarantineStore();
        // Two checks in one: the call succeeded, and the pointer it returned is not null.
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
        // Building the executor must not have replaced the stores that callers already hold.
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
        // The manifest is broken before anyone asks for the store; one that was already built
        // would be kept and the damage would not show.
        home.writeFile(manifest, "{ not a manifest");
        const auto refused = env.executor(options, developerMode);
        QVERIFY(!refused);
        // The error can hold more than one type, and the type it holds tells which store stood in
        // the way.
        QVERIFY(std::holds_alternative<QuarantineError>(refused.error()));
        home.writeFile(manifest, R"({"version": 1, "entries": []})");
        const auto built = env.executor(options, developerMode);
        QVERIFY(built && *built);
        // The refusal is not remembered, but the first success is: later calls return the same
        // executor.
        QCOMPARE(env.executor(options, developerMode).value_or(nullptr), *built);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
SORVALINE_APP_TEST_MAIN(AppEnvironmentTest)
#include "AppEnvironmentTest.moc"
