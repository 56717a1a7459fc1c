// The updater against a loopback HTTPS server: a verified download, a bad signature, no newer
// release, and feeds it refuses; and the model that starts it once.
#include "AppTestMain.h"
#include "LoopbackHttps.h"
#include "TempDir.h"

#include "services/LiveUpdater.h"
#include "viewmodels/UpdatesModel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>

#include <openssl/evp.h>

using namespace sorvaline;

namespace {

// Checks LiveUpdater against an HTTPS server on the loopback interface, and UpdatesModel against a
// fake updater without any network. For the first, SigningKey makes a fresh key pair, feed() wraps
// a signature and a release into JSON, and check() runs one complete update check and returns its
// outcome. For the second, the test keeps a pointer to the fake that the model owns and plays the
// updater's part by calling the handlers the model passed to start().
struct SigningKey {
    // Each instance generates its own pair, so a signature from one does not verify with the
    // public half of another. The deleter in the type frees the key.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            EVP_PKEY_free};

    // An Ed25519 public key is 32 raw bytes, which become 44 Base64 characters.
    QString publicBase64() const
    {
        unsigned char raw[32];
        // In and out parameter: the buffer's capacity on entry, the number of bytes written on
        // return.
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(size)).toBase64());
    }

    QByteArray sign(const QByteArray& data) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest argument stays null because Ed25519 does its own hashing and OpenSSL rejects
        // a separate digest for it.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
        // An Ed25519 signature is 64 bytes long.
        unsigned char signature[64];
        std::size_t size = sizeof signature;
        // Signs in one call, since OpenSSL offers no update steps for Ed25519.
        EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(data.data()),
                       std::size_t(data.size()));
        return QByteArray(reinterpret_cast<const char*>(signature), int(size));
    }
};

QByteArray feed(const QString& version, const QString& url, qint64 length, const QByteArray& signature)
{
    // Length and signature are passed in rather than computed from an archive, so a test can
    // publish a feed that contradicts the download.
    return QJsonDocument(QJsonObject{{QStringLiteral("releases"),
                                      QJsonArray{QJsonObject{{QStringLiteral("version"), version},
                                                             {QStringLiteral("url"), url},
                                                             {QStringLiteral("length"), length},
                                                             {QStringLiteral("signature"),
                                                              QString::fromLatin1(signature.toBase64())}}}}})
        .toJson();
}

// Counts the calls and keeps the handlers but never calls them itself, so the test decides when an
// updater becomes ready or a check ends.
class FakeUpdater : public UpdaterDriving {
public:
    int starts = 0;
    int checks = 0;
    std::function<void(bool)> handler;
    std::function<void(const UpdateCheckOutcome&)> checked;
    void start(std::function<void(bool)> h, std::function<void(const UpdateCheckOutcome&)> c) override
    {
        ++starts, handler = std::move(h), checked = std::move(c);
    }
    void checkForUpdates() override { ++checks; }
};

} // namespace

class UpdaterTest : public QObject {
    Q_OBJECT

    UpdateCheckOutcome check(test::LoopbackHttps& server, const QString& feedURL, const QString& publicKey,
                             const QString& folder, const QString& running = QStringLiteral("1.2.0"))
    {
        // A new updater for every check, so no result or state carries over from the one before.
        LiveUpdater updater({QUrl(feedURL), publicKey}, running, folder);
        // Has to be set before the check starts; without it the server's certificate is not
        // accepted, as untrustedServerFails shows.
        updater.setSslConfiguration(server.trustingConfiguration());
        QList<bool> canCheck;
        std::optional<UpdateCheckOutcome> outcome;
        updater.start([&](bool v) { canCheck << v; }, [&](const UpdateCheckOutcome& o) { outcome = o; });
        updater.checkForUpdates();
        // On failure the QTRY macros execute a plain return, which does not compile in a function
        // with a return value. The void lambda takes that return; the test is already marked as
        // failed by then.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000); }();
        // After a timeout there is no outcome, and a default one lets the caller carry on to its
        // own comparison.
        return outcome.value_or(UpdateCheckOutcome{});
    }

private Q_SLOTS:
    // One good feed first, then variants that each differ from it in one respect, so a refusal can
    // be put down to that difference. The later checks count the server's requests to show what
    // was not fetched.
    void checksAgainstTheSignedFeed()
    {
        test::TempDir dir;
        const QString folder = QString::fromStdString((dir / "Downloads").string());
        SigningKey signing;
        // 5000 + 7 = 5007 bytes.
        const QByteArray archive = QByteArray(5000, 'z') + "payload";
        test::LoopbackHttps server;
        const QString downloadURL = server.baseUrl() + QStringLiteral("/Sorvaline-1.3.0.tar.gz");
        server.answer("/Sorvaline-1.3.0.tar.gz", {200, archive});
        server.answer("/good.json", {200, feed("1.3.0", downloadURL, archive.size(), signing.sign(archive))});
        // Made with the right key but over other bytes, so the key matches and the archive does
        // not.
        server.answer("/badsig.json", {200, feed("1.3.0", downloadURL, archive.size(), signing.sign("other"))});
        // Announces 5006 bytes for an archive of 5007, with a correct signature.
        server.answer("/short.json", {200, feed("1.3.0", downloadURL, archive.size() - 1, signing.sign(archive))});
        // Below the running 1.2.0, though signed correctly.
        server.answer("/lower.json", {200, feed("1.1.0", downloadURL, archive.size(), signing.sign(archive))});
        // The feed itself comes over HTTPS; only the download address in it is plain HTTP.
        server.answer("/httpdownload.json",
                      {200, feed("1.3.0", QStringLiteral("http://127.0.0.1:%1/Sorvaline-1.3.0.tar.gz").arg(server.port()),
                                 archive.size(), signing.sign(archive))});
        const QString key = signing.publicBase64();

        const UpdateCheckOutcome good = check(server, server.baseUrl() + "/good.json", key, folder);
        QCOMPARE(good.kind, UpdateCheckOutcome::Kind::downloadReady);
        QCOMPARE(good.version, QStringLiteral("1.3.0"));
        QFile saved(good.file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), archive);
        // The saved archive must carry no execute permission for owner, group or others.
        QVERIFY(!(saved.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        QVERIFY(good.message().contains(QStringLiteral("1.3.0")));
        // The user is told where the download is.
        QVERIFY(good.detail().contains(good.file));
        // The loop below requires an empty folder after each failure, so the good download has to
        // go first.
        QDir(folder).removeRecursively();

        // Each failure says why, and no two causes read the same.
        QSet<QString> reasons;
        // The causes are a wrong signature, a wrong length, a download without HTTPS, and a feed
        // for which the server was given no answer.
        for (const char* path : {"/badsig.json", "/short.json", "/httpdownload.json", "/missing.json"}) {
            const UpdateCheckOutcome bad = check(server, server.baseUrl() + path, key, folder);
            QVERIFY2(bad.kind == UpdateCheckOutcome::Kind::failed, path);
            // A refused download must not leave its file behind.
            QVERIFY2(QDir(folder).isEmpty(), path);
            QVERIFY2(!bad.detail().isEmpty() && bad.detail() != bad.message(), path);
            // The set drops duplicates, so four entries at the end mean four different
            // explanations.
            reasons.insert(bad.detail());
        }
        QCOMPARE(reasons.size(), 4);
        // The feed that passed above fails once the updater expects another key.
        QCOMPARE(check(server, server.baseUrl() + "/good.json", SigningKey().publicBase64(), folder).kind,
                 UpdateCheckOutcome::Kind::failed);

        const qsizetype before = server.requests().size();
        const UpdateCheckOutcome upToDate = check(server, server.baseUrl() + "/lower.json", key, folder);
        QCOMPARE(upToDate.kind, UpdateCheckOutcome::Kind::upToDate);
        QVERIFY(!upToDate.message().isEmpty());
        // Exactly one more request, for the feed: the archive is not fetched when the release is
        // no newer.
        QCOMPARE(server.requests().size(), before + 1);
        // Running "1.3" equals the offered 1.3.0, since the absent third part counts as 0, and an
        // equal version is not an update.
        QCOMPARE(check(server, server.baseUrl() + "/good.json", key, folder, QStringLiteral("1.3")).kind,
                 UpdateCheckOutcome::Kind::upToDate);

        const qsizetype beforeHttp = server.requests().size();
        const UpdateCheckOutcome plain =
            check(server, QStringLiteral("http://127.0.0.1:%1/good.json").arg(server.port()), key, folder);
        QCOMPARE(plain.kind, UpdateCheckOutcome::Kind::failed);
        // The plain feed address is refused without the server recording a request.
        QCOMPARE(server.requests().size(), beforeHttp);
    }

    // The same server, but the updater keeps its default TLS configuration, which does not know
    // the server's certificate. The outcome arrives through the checked signal here, as start() is
    // not called.
    void untrustedServerFails()
    {
        test::TempDir dir;
        test::LoopbackHttps server;
        server.answer("/good.json", {200, "{}"});
        LiveUpdater updater({QUrl(server.baseUrl() + "/good.json"), SigningKey().publicBase64()},
                            QStringLiteral("1.2.0"), QString::fromStdString(dir.path().string()));
        std::optional<UpdateCheckOutcome> outcome;
        connect(&updater, &LiveUpdater::checked, this, [&](const UpdateCheckOutcome& o) { outcome = o; });
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(outcome->kind, UpdateCheckOutcome::Kind::failed);
        // No request got through, so the failure comes from the TLS handshake and not from the
        // useless "{}" feed.
        QVERIFY(server.requests().isEmpty());
    }

    // Follows the command through its states: before start, started but not ready, ready, and not
    // configured at all. The factory's counter shows when an updater is made.
    void modelStartsOnceAndChecksOnlyWhenItCan()
    {
        const UpdaterConfiguration configured{UpdaterConfiguration::Configured{QUrl("https://u.example.com/f"), "k"}};
        // Points into the updater that the model owns, so it may be used only while the model
        // lives.
        FakeUpdater* fake = nullptr;
        int made = 0;
        UpdatesModel model(configured, [&] {
            ++made;
            auto updater = std::make_unique<FakeUpdater>();
            fake = updater.get();
            return updater;
        });
        QSignalSpy enabled(&model, &UpdatesModel::commandEnabledChanged);
        // Before start() there is no updater, so this call must do nothing.
        model.checkForUpdates();
        model.start();
        model.start();
        QCOMPARE(made, 1);
        QCOMPARE(fake->starts, 1);
        QVERIFY(model.started() && !model.commandEnabled());
        // Started is not enough: until the updater reports that it can check, the request is
        // dropped and not kept for later.
        model.checkForUpdates();
        QCOMPARE(fake->checks, 0);
        fake->handler(true);
        QVERIFY(model.commandEnabled());
        // Repeating the same value must not notify, hence the single signal counted below.
        fake->handler(true);
        QCOMPARE(enabled.count(), 1);
        model.checkForUpdates();
        QCOMPARE(fake->checks, 1);

        // Without a configuration the factory must not run; had it run, made would be 2.
        UpdatesModel unconfigured(UpdaterConfiguration{}, [&] { return ++made, std::make_unique<FakeUpdater>(); });
        unconfigured.start();
        QCOMPARE(made, 1);
        QVERIFY(!unconfigured.started() && !unconfigured.commandEnabled());
        QCOMPARE(UpdatesModel::menuTitle(), QStringLiteral("Check for Updates\u2026"));
    }

    // How a check ended stays until the user has read it or checks again; it notifies only on a change.
    void modelKeepsTheOutcomeUntilItIsRead()
    {
        const UpdaterConfiguration configured{UpdaterConfiguration::Configured{QUrl("https://u.example.com/f"), "k"}};
        FakeUpdater* fake = nullptr;
        UpdatesModel model(configured, [&] {
            auto updater = std::make_unique<FakeUpdater>();
            fake = updater.get();
            return updater;
        });
        model.start();
        // Needed for the check further down, which a model that is not ready would ignore.
        fake->handler(true);
        QSignalSpy changes(&model, &UpdatesModel::outcomeChanged);
        QVERIFY(!model.hasOutcome());

        const UpdateCheckOutcome failed = UpdateCheckOutcome::failure(QStringLiteral("The server is away."));
        fake->checked(failed);
        QVERIFY(model.hasOutcome());
        QCOMPARE(model.outcomeMessage(), failed.message());
        QCOMPARE(model.outcomeDetail(), QStringLiteral("The server is away."));
        // The same outcome again is no change, so the count stays at 1.
        fake->checked(failed);
        QCOMPARE(changes.count(), 1);

        // Starting a check clears the old outcome at once, before the new one arrives.
        model.checkForUpdates();
        QVERIFY(!model.hasOutcome());
        QCOMPARE(fake->checks, 1);
        const UpdateCheckOutcome ready{UpdateCheckOutcome::Kind::downloadReady, QStringLiteral("1.3.0"),
                                       QStringLiteral("/downloads/Sorvaline-1.3.0.tar.gz"), {}};
        fake->checked(ready);
        QVERIFY(model.outcomeMessage().contains(QStringLiteral("1.3.0")));
        QVERIFY(model.outcomeDetail().contains(ready.file));
        model.dismissOutcome();
        QVERIFY(!model.hasOutcome());
        QCOMPARE(model.outcomeMessage(), QString());
        // Failure shown, cleared by the new check, download shown, dismissed: four changes, with
        // the repeated failure not counted.
        QCOMPARE(changes.count(), 4);
    }
};

SORVALINE_APP_TEST_MAIN(UpdaterTest)
#include "UpdaterTest.moc"
