// Which build settings turn on update checks and crash reports, and the options a reporter runs with.
#include "AppTestMain.h"

#include "services/CrashReporting.h"
#include "services/UpdaterConfiguration.h"

using namespace sorvaline;

namespace {

// A key of exactly 32 bytes, the one length the updater accepts. Its base64 text has 44
// characters, which leaves room for the row that breaks it after the tenth.
const QString key32 = QString::fromLatin1(QByteArray(32, '\x07').toBase64());
const QString goodFeed = QStringLiteral("https://updates.example.com/feed.json");
// The part before the @ is required, as the rows without a user show. The host is what the log
// checks search for.
const QString goodEndpoint = QStringLiteral("https://abc123@crash.example.com/7");

// Builds a bundle holding the given settings. An invalid QVariant leaves its key out altogether,
// which is a different case from a key that is present with an empty or wrong value: the first is
// silent, the second is logged.
AppBundle bundle(QVariant feed, QVariant key, QVariant endpoint = {})
{
    AppBundle b{QStringLiteral("com.marrowfield.sorvaline"),
                {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.2.0")}}};
    if (feed.isValid())
        b.info.insert(AppBundle::updateFeedURLKey, feed);
    if (key.isValid())
        b.info.insert(AppBundle::updateSigningKeyKey, key);
    if (endpoint.isValid())
        b.info.insert(AppBundle::crashReportEndpointKey, endpoint);
    return b;
}

} // namespace

// Feeds made-up bundles to the code that reads the update and crash report settings, and checks
// what is accepted, what is logged and which options result. Settings are passed as QVariant
// because a bundle may hold a value of any type. A rejected value must give one log line that does
// not repeat the value, and an absent one must give none. The last test reads the real bundle of
// the running program instead.
class ServiceConfigurationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updaterConfiguration_data()
    {
        QTest::addColumn<QVariant>("feed");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("configured");
        // Part of the one line expected in the log. An empty string means that nothing may be
        // logged.
        QTest::addColumn<QString>("logged");
        QTest::newRow("good") << QVariant(goodFeed) << QVariant(key32) << true << QString();
        // White space around both values is dropped. The test compares the resulting key with
        // key32, so the trimmed text must be what is kept, not just what is checked.
        QTest::newRow("trimmed") << QVariant(u"  "_qs + goodFeed + u"\n"_qs) << QVariant(u" "_qs + key32 + u"\n"_qs)
                                 << true << QString();
        QTest::newRow("capital scheme") << QVariant(u"HTTPS://u.example.com/f"_qs) << QVariant(key32) << true << QString();
        QTest::newRow("plain http") << QVariant(u"http://u.example.com/f"_qs) << QVariant(key32) << false
                                    << u"update feed URL was rejected (scheme is not https)"_qs;
        // Three slashes leave the host empty, so this URL parses and has the right scheme but
        // names no server.
        QTest::newRow("no host") << QVariant(u"https:///f"_qs) << QVariant(key32) << false
                                 << u"update feed URL was rejected (no host)"_qs;
        // The number must be turned down as it is, not converted to the text "5" and then judged
        // as a URL.
        QTest::newRow("number") << QVariant(5) << QVariant(key32) << false
                                << u"update feed URL was rejected (not text)"_qs;
        // One byte below and, in the next row, one byte above the right length. Both are proper
        // base64, so the length alone is the reason for the rejection.
        QTest::newRow("31 bytes") << QVariant(goodFeed) << QVariant(QString::fromLatin1(QByteArray(31, 'a').toBase64()))
                                  << false << u"update signing key was rejected (not 32 bytes)"_qs;
        QTest::newRow("33 bytes") << QVariant(goodFeed) << QVariant(QString::fromLatin1(QByteArray(33, 'a').toBase64()))
                                  << false << u"update signing key was rejected (not 32 bytes)"_qs;
        // Only the ends are trimmed. A lenient decoder would skip this line break and still get
        // the right 32 bytes, so the decoding has to be strict.
        QTest::newRow("line break inside") << QVariant(goodFeed) << QVariant(key32.left(10) + u"\n"_qs + key32.mid(10))
                                           << false << u"update signing key was rejected (not base64)"_qs;
        // Nothing set is a normal state and not a mistake: not configured, and no log line.
        QTest::newRow("absent") << QVariant() << QVariant() << false << QString();
    }

    void updaterConfiguration()
    {
        QFETCH(QVariant, feed);
        QFETCH(QVariant, key);
        QFETCH(bool, configured);
        QFETCH(QString, logged);
        QStringList lines;
        // The lines are read right after this call, so the log callback has to be called before
        // make() returns.
        const auto config = UpdaterConfiguration::make(bundle(feed, key), [&](const QString& l) { lines << l; });
        QCOMPARE(config.isConfigured(), configured);
        if (configured)
            QCOMPARE(config.configured->publicKey, key32);
        // Each rejected row has one bad value and must give exactly one line. The check also
        // guards lines.front() below, since a failing QCOMPARE leaves the function.
        QCOMPARE(lines.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty()) {
            QVERIFY2(lines.front().contains(logged), qPrintable(lines.front()));
            // The log may give the reason but not the setting: neither the feed's host nor the
            // first eight characters of the key may show up in it.
            QVERIFY(!lines.front().contains(u"example.com"_qs) && !lines.front().contains(key32.left(8)));
        }
    }

    void crashEndpointAcceptance_data()
    {
        QTest::addColumn<QVariant>("endpoint");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("good, trimmed") << QVariant(u"  "_qs + goodEndpoint + u" \n"_qs) << true;
        QTest::newRow("capital scheme") << QVariant(u"HTTPS://k@crash.example.com/1"_qs) << true;
        QTest::newRow("http") << QVariant(u"http://k@crash.example.com/1"_qs) << false;
        QTest::newRow("no user") << QVariant(u"https://crash.example.com/1"_qs) << false;
        // The @ is there but nothing stands before it, which counts the same as no user at all.
        QTest::newRow("empty user") << QVariant(u"https://@crash.example.com/1"_qs) << false;
        QTest::newRow("number") << QVariant(3) << false;
        // The list holds an acceptable endpoint, and the map in the next row does too. Neither may
        // be unwrapped to get at it.
        QTest::newRow("list") << QVariant(QVariantList{goodEndpoint}) << false;
        QTest::newRow("map") << QVariant(QVariantMap{{u"a"_qs, goodEndpoint}}) << false;
        // Present but empty is a rejected value and gives a log line, unlike the absent row at the
        // end.
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("white space") << QVariant(u"  \n"_qs) << false;
        QTest::newRow("absent") << QVariant() << false;
    }

    void crashEndpointAcceptance()
    {
        QFETCH(QVariant, endpoint);
        QFETCH(bool, accepted);
        const AppBundle b = bundle({}, {}, endpoint);
        QStringList lines;
        const auto configuration = crashReportingConfiguration(b, [&](const QString& l) { lines << l; });
        // Three ways to ask the same question: the configuration state, whether options can be
        // made, and the check of the bare value. They must agree for every row, or reporting could
        // count as configured with no options to run with.
        QCOMPARE(configuration == CrashReportingConfiguration::configured, accepted);
        QCOMPARE(CrashReportOptions::make(b).has_value(), accepted);
        QCOMPARE(hasValidCrashReportEndpoint(endpoint), accepted);
        const bool absent = !endpoint.isValid();
        // Accepted and absent endpoints log nothing and everything else logs one line. For the
        // empty row, accepted and absent are both false, so 1 is expected.
        QCOMPARE(lines.size(), accepted || absent ? 0 : 1);
        for (const QString& line : lines)
            QVERIFY2(!line.contains(u"crash.example.com"_qs) && !line.contains(u"k@"_qs), qPrintable(line));
    }

    void liveOptions()
    {
        // The endpoint gets a leading space, and the expected dsn has none.
        const auto options = CrashReportOptions::make(bundle(goodFeed, {}, u" "_qs + goodEndpoint));
        QVERIFY(options);
        // Only three fields are set, so the comparison takes the others at their defaults. A
        // changed default would pass it unnoticed, which is why the last line of this test pins
        // three of those values by themselves.
        CrashReportOptions expected;
        expected.dsn = goodEndpoint;
        expected.release = u"com.marrowfield.sorvaline@1.2.0"_qs;
        expected.environment = u"production"_qs;
        QCOMPARE(*options, expected);
        QVERIFY(!options->sendDefaultPii && options->attachStacktrace && options->tracesSampleRate == 0);
    }

    // The environment is "beta" when an accepted feed URL has a folder of exactly that name, and
    // "production" otherwise. Case counts, a file called beta.json is no folder, and a plain http
    // feed does not count even with the folder in its path.
    void environmentFromTheFeed_data()
    {
        QTest::addColumn<QVariant>("feed");
        QTest::addColumn<QString>("environment");
        QTest::newRow("beta folder") << QVariant(u"https://u.example.com/beta/feed.json"_qs) << "beta";
        QTest::newRow("Beta folder") << QVariant(u"https://u.example.com/Beta/feed.json"_qs) << "production";
        QTest::newRow("beta file") << QVariant(u"https://u.example.com/beta.json"_qs) << "production";
        QTest::newRow("http beta") << QVariant(u"http://u.example.com/beta/f"_qs) << "production";
        QTest::newRow("no feed") << QVariant() << "production";
    }

    void environmentFromTheFeed()
    {
        QFETCH(QVariant, feed);
        QFETCH(QString, environment);
        // The endpoint is a good one, so the options exist and can be dereferenced here.
        QCOMPARE(CrashReportOptions::make(bundle(feed, {}, goodEndpoint))->environment, environment);
    }

    // The release is the identifier, an @ and the version. A missing part leaves its side empty
    // and the @ stays, so "@2.0" has no identifier and a trailing @ means no version.
    void releaseWithMissingParts()
    {
        AppBundle b = bundle({}, {}, goodEndpoint);
        b.info.remove(u"CFBundleShortVersionString"_qs);
        QCOMPARE(CrashReportOptions::make(b)->release, u"com.marrowfield.sorvaline@"_qs);
        b.identifier.clear();
        b.info.insert(u"CFBundleShortVersionString"_qs, u"2.0"_qs);
        QCOMPARE(CrashReportOptions::make(b)->release, u"@2.0"_qs);
    }

    void defaultBuildHasNoSettings()
    {
        // The bundle of the test program itself, which must carry neither update settings nor an
        // endpoint. Both calls leave out the log callback, which is optional.
        const AppBundle b = AppBundle::main();
        QVERIFY(!UpdaterConfiguration::make(b).isConfigured());
        QCOMPARE(crashReportingConfiguration(b), CrashReportingConfiguration::notConfigured);
    }
};

SORVALINE_APP_TEST_MAIN(ServiceConfigurationTest)
#include "ServiceConfigurationTest.moc"
