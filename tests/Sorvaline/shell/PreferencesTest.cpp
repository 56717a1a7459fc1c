// The preference store over the settings file: kinds, absence, and keeping a file it cannot read.
#include "AppTestMain.h"
#include "TempDir.h"

#include "platform/SettingsDomain.h"
#include "scan/ScanOptions.h"
#include "vocabulary/LaunchHistory.h"
#include "services/UserDefaultsPreferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace sorvaline;

// Checks UserDefaultsPreferences against real JSON files, each in a temporary folder of its own.
// Some tests write through set() and read back, others put raw JSON on disk first and then see
// what the typed readers make of it. Two rules run through them: a reader returns nullopt for a
// missing key or an unsuitable kind, and a failed write leaves the file's bytes as they were.
// ScanOptions and LaunchHistory are included because they draw on the same settings.
class PreferencesTest : public QObject {
    Q_OBJECT

    static void writeRaw(const std::filesystem::path& file, const QByteArray& json)
    {
        // The file is closed when f goes out of scope, so the content is on disk before a store
        // opens it. A failed QVERIFY leaves only this helper, not the test that called it.
        std::filesystem::create_directories(file.parent_path());
        QFile f(QString::fromStdString(file.string()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

    static QByteArray readRaw(const std::filesystem::path& file)
    {
        // A file that cannot be opened reads as empty, which fails a comparison with non-empty
        // content.
        QFile f(QString::fromStdString(file.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void valuesOfEachKindReadBackAsWritten()
    {
        test::TempDir dir;
        UserDefaultsPreferences prefs{SettingsDomain(dir / "settings.json")};
        QVERIFY(prefs.set(PreferenceKey::monitoringEnabled, true));
        // Zero is a real value here: a reader that took 0 for absence would fail the check below.
        QVERIFY(prefs.set(PreferenceKey::monitoringHour, 0));
        QVERIFY(prefs.set(PreferenceKey::lastSeenVersion, QStringLiteral("1.2.0")));
        QCOMPARE(prefs.boolValue(PreferenceKey::monitoringEnabled), std::optional<bool>(true));
        QCOMPARE(prefs.intValue(PreferenceKey::monitoringHour), std::optional<std::int64_t>(0));
        QCOMPARE(prefs.stringValue(PreferenceKey::lastSeenVersion), std::optional<QString>(QStringLiteral("1.2.0")));
        // A never-written key stays absent rather than reading as its default.
        QCOMPARE(prefs.boolValue(PreferenceKey::githubMergeCheck), std::nullopt);
        QCOMPARE(prefs.intValue(PreferenceKey::idleDays), std::nullopt);
    }

    void storedKindDecidesWhatEachReaderSees_data()
    {
        // One stored value is read through all three readers; an invalid QVariant in a column
        // means that reader must return nullopt.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("asBool");
        QTest::addColumn<QVariant>("asInt");
        QTest::addColumn<QVariant>("asString");
        const QVariant none;
        QTest::newRow("bool true") << QByteArray("true") << QVariant(true) << none << none;
        // Only the integers 0 and 1 double as booleans; 2 below is an integer and text but no
        // bool.
        QTest::newRow("integer 1 reads as true") << QByteArray("1") << QVariant(true) << QVariant(qint64(1)) << QVariant(QStringLiteral("1"));
        QTest::newRow("integer 0 reads as false") << QByteArray("0") << QVariant(false) << QVariant(qint64(0)) << QVariant(QStringLiteral("0"));
        QTest::newRow("integer 2 is no bool") << QByteArray("2") << none << QVariant(qint64(2)) << QVariant(QStringLiteral("2"));
        // A number without a fractional part counts as an integer however it was written, so 30.0
        // gives 30 and the text "30".
        QTest::newRow("whole double is an integer") << QByteArray("30.0") << none << QVariant(qint64(30)) << QVariant(QStringLiteral("30"));
        QTest::newRow("fraction is no integer") << QByteArray("1.5") << none << none << QVariant(QStringLiteral("1.5"));
        // Text is not parsed: digits in quotes give neither an integer nor, in the next row,
        // "true" a bool.
        QTest::newRow("text of digits is only text") << QByteArray("\"30\"") << none << none << QVariant(QStringLiteral("30"));
        QTest::newRow("text true is only text") << QByteArray("\"true\"") << none << none << QVariant(QStringLiteral("true"));
        QTest::newRow("array is nothing") << QByteArray("[1]") << none << none << none;
        QTest::newRow("object is nothing") << QByteArray("{\"a\":1}") << none << none << none;
        QTest::newRow("null is nothing") << QByteArray("null") << none << none << none;
        // This is 2^53 + 1, which a double cannot hold; a detour through double would give
        // 9007199254740992.
        QTest::newRow("huge integer") << QByteArray("9007199254740993") << none << QVariant(qint64(9007199254740993LL)) << QVariant(QStringLiteral("9007199254740993"));
        // The value is above the 64-bit maximum of about 9.2e18, so the integer reader gives
        // nothing instead of a clipped number, while the text survives.
        QTest::newRow("beyond 64 bits") << QByteArray("1e30") << none << none << QVariant(QStringLiteral("1e+30"));
    }

    void storedKindDecidesWhatEachReaderSees()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, asBool);
        QFETCH(QVariant, asInt);
        QFETCH(QVariant, asString);
        test::TempDir dir;
        const auto file = dir / "settings.json";
        // The fragment is spliced in unquoted, so the row "30.0" stores {"monitoringHour": 30.0}.
        // The one key serves every row, because the stored kind decides and not the key.
        writeRaw(file, "{\"monitoringHour\": " + json + "}");
        UserDefaultsPreferences prefs{SettingsDomain(file)};
        const auto b = prefs.boolValue(PreferenceKey::monitoringHour);
        const auto i = prefs.intValue(PreferenceKey::monitoringHour);
        const auto s = prefs.stringValue(PreferenceKey::monitoringHour);
        // An empty optional becomes an invalid QVariant to match the table. The qint64 cast below
        // gives the variant the same type as the expected value, since std::int64_t may be a
        // different type of the same width.
        QCOMPARE(b ? QVariant(*b) : QVariant(), asBool);
        QCOMPARE(i ? QVariant(qint64(*i)) : QVariant(), asInt);
        QCOMPARE(s ? QVariant(*s) : QVariant(), asString);
    }

    void aWriteKeepsTheOtherKeysAndTheCoreReadsThem()
    {
        test::TempDir dir;
        const auto file = dir / "settings.json";
        UserDefaultsPreferences prefs{SettingsDomain(file)};
        QVERIFY(prefs.set(PreferenceKey::idleDays, 90));
        QVERIFY(prefs.set(PreferenceKey::githubMergeCheck, false));
        // Writing idleDays again after another key checks both that 120 replaces 90 and that
        // githubMergeCheck survives the rewrite.
        QVERIFY(prefs.set(PreferenceKey::idleDays, 120));
        // This reads the file by its path and not through prefs, so the values must have reached
        // the disk under the names the core expects.
        const ScanOptions options = ScanOptions::loadFromAppDefaults(file);
        QCOMPARE(options.idleDays, 120);
        QCOMPARE(options.githubMergeCheck, false);
    }

    void aFileThatIsNotSettingsIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The first content does not parse at all; the second is valid JSON, but its top level is
        // not an object that could hold keys.
        QTest::newRow("broken JSON") << QByteArray("{\"idleDays\": 40,");
        QTest::newRow("an array") << QByteArray("[1, 2]");
    }

    void aFileThatIsNotSettingsIsNeverOverwritten()
    {
        QFETCH(QByteArray, content);
        test::TempDir dir;
        const auto file = dir / "settings.json";
        writeRaw(file, content);
        UserDefaultsPreferences prefs{SettingsDomain(file)};
        const auto written = prefs.set(PreferenceKey::monitoringEnabled, true);
        QVERIFY(!written);
        QVERIFY(written.error().endsWith(QStringLiteral("Nothing was changed.")));
        // The comparison is byte for byte, so even a reformatted file would fail.
        QCOMPARE(readRaw(file), content);
        // The refused value must not linger in the store either: reading it back gives nothing.
        QCOMPARE(prefs.boolValue(PreferenceKey::monitoringEnabled), std::nullopt);
    }

    void anyStoredKeyOfAReadableKindCountsAsAPreference_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << QByteArray("{}") << false;
        QTest::newRow("a foreign key only") << QByteArray("{\"SomethingElse\": true}") << false;
        // Presence counts, not the value: a stored false is still a preference.
        QTest::newRow("permissionsSkipped false") << QByteArray("{\"permissionsSkipped\": false}") << true;
        QTest::newRow("the last key as text") << QByteArray("{\"lastSeenVersion\": \"1.0\"}") << true;
        QTest::newRow("an integer") << QByteArray("{\"monitoringHour\": 7}") << true;
        // Objects and arrays are kinds that no reader accepts, so these keys count as absent
        // although they are in the file.
        QTest::newRow("a value of another kind") << QByteArray("{\"cleanupRules\": {\"a\": 1}, \"idleDays\": [3]}") << false;
    }

    void anyStoredKeyOfAReadableKindCountsAsAPreference()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, expected);
        test::TempDir dir;
        const auto file = dir / "settings.json";
        writeRaw(file, json);
        UserDefaultsPreferences prefs{SettingsDomain(file)};
        QCOMPARE(LaunchHistory::hasAnyPreference(prefs), expected);
    }

    void theStandardStoreLivesInTheConfigurationFolder()
    {
        // Without an explicit domain the store picks its own file. The test main has already
        // pointed XDG_CONFIG_HOME into a temporary folder, and only the parent folder is compared,
        // not the file name.
        UserDefaultsPreferences prefs;
        const auto config = std::filesystem::path(qgetenv("XDG_CONFIG_HOME").toStdString());
        QCOMPARE(prefs.defaults().file().parent_path(), config);
    }
};

SORVALINE_APP_TEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
