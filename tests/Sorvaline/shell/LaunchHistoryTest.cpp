// Classifying a start against the recorded version and the traces of an earlier installation.
#include "AppTestMain.h"
#include "TempDir.h"

#include "model/ProductVersion.h"
#include "vocabulary/AppEnvironment.h"
#include "vocabulary/LaunchHistory.h"

// Tests how a start is classed as the same version or an upgrade, and how traces of an earlier
// installation are found on disk. The version cases are table rows that carry the expected
// LaunchKind through a QVariant, hence the metatype declaration. The other tests create store
// files in a temporary home and ask again after each change, so the order of their steps matters.
Q_DECLARE_METATYPE(sorvaline::LaunchKind)

using namespace sorvaline;

class LaunchHistoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindComparesVersionsNumerically_data()
    {
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<QString>("current");
        QTest::addColumn<LaunchKind>("expected");
        QTest::newRow("1.2 is 1.2.0") << "1.2" << "1.2.0" << LaunchKind::sameVersion();
        QTest::newRow("1.2.0 is 1.2") << "1.2.0" << "1.2" << LaunchKind::sameVersion();
        // Components compare as numbers: 10 is greater than 2, though as text "1.10.0" would sort
        // before "1.2.0". The upgrade carries the old version as it was recorded.
        QTest::newRow("numeric, not text") << "1.2.0" << "1.10.0" << LaunchKind::upgrade(QStringLiteral("1.2.0"));
        // A lower current version is not a kind of its own.
        QTest::newRow("downgrade counts as same") << "2.0" << "1.9" << LaunchKind::sameVersion();
        QTest::newRow("plain upgrade") << "1.9" << "2.0" << LaunchKind::upgrade(QStringLiteral("1.9"));
        // Texts that are not versions are the same only if they are equal; otherwise the start
        // counts as an upgrade, even when the current version is empty.
        QTest::newRow("equal non-versions") << "beta" << "beta" << LaunchKind::sameVersion();
        QTest::newRow("non-version to version") << "beta" << "1.0" << LaunchKind::upgrade(QStringLiteral("beta"));
        QTest::newRow("version to empty") << "1.0" << "" << LaunchKind::upgrade(QStringLiteral("1.0"));
    }

    void kindComparesVersionsNumerically()
    {
        QFETCH(QString, lastSeen);
        QFETCH(QString, current);
        QFETCH(LaunchKind, expected);
        QCOMPARE(LaunchHistory::kind(lastSeen, current), expected);
    }

    void storeFilesAreTheManifestOrTheDeletionLog()
    {
        test::TempDir home;
        const StoreLocations stores(PlatformLayout::forMacOS(home.path()));
        QVERIFY(!LaunchHistory::hasStoreFiles(stores));
        // The archive manifest and the growth log do not count as traces. The paths are made
        // relative because the helper writes below the home folder.
        home.writeFile(std::filesystem::relative(stores.archiveManifest(), home.path()), "[]");
        home.writeFile(std::filesystem::relative(stores.growthLog(), home.path()), "");
        QVERIFY(!LaunchHistory::hasStoreFiles(stores));
        home.writeFile(std::filesystem::relative(stores.deletionLog(), home.path()), "");
        QVERIFY(LaunchHistory::hasStoreFiles(stores));
        // Removed so that the next check depends on the quarantine manifest alone.
        std::filesystem::remove(stores.deletionLog());
        home.writeFile(std::filesystem::relative(stores.quarantineManifest(), home.path()), "[]");
        QVERIFY(LaunchHistory::hasStoreFiles(stores));
    }

    void liveInputsLookAtTheDiskWhenAsked()
    {
        test::TempDir home;
        const AppEnvironment env = AppEnvironment::make(home.path(), PlatformLayout::forLinux(home.path()),
                                                        AppAccounting::disabled());
        const LaunchInputs inputs = LaunchInputs::live(env);
        QCOMPARE(inputs.currentVersion, QString::fromLatin1(ProductVersion::text));
        QVERIFY(!inputs.hasUpdaterTrace());
        QVERIFY(!inputs.hasStoreFiles());
        // The inputs were made before this file existed, yet the same object now reports it, so
        // the disk is read at each call and not once at creation.
        home.writeFile(std::filesystem::relative(env.stores.deletionLog(), home.path()), "{}\n");
        QVERIFY(inputs.hasStoreFiles());
    }
};

SORVALINE_APP_TEST_MAIN(LaunchHistoryTest)
#include "LaunchHistoryTest.moc"
