/*
 * Runs one update check at a time as a chain of network callbacks: checkForUpdates() requests the
 * feed, onFeed() picks a release and requests its file, and onDownload() verifies and saves it.
 * Each way out of that chain goes through finish(), which reports the outcome and makes checking
 * possible again. checking_ is the guard that keeps two checks from overlapping. The outcome's
 * user-facing texts are built at the top.
 */
#include "services/LiveUpdater.h"

#include "files/AtomicFileWrite.h"
#include "model/ProductIdentity.h"
#include "vocabulary/AppText.h"
#include "system/VersionNumber.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QTimer>

#include <openssl/evp.h>

#include <memory>

namespace sorvaline {

namespace {
Q_LOGGING_CATEGORY(updateLog, "com.marrowfield.sorvaline.updates")

constexpr qint64 maxFeedBytes = 1024 * 1024;
// 1 GiB (1,073,741,824 bytes). This bounds the length a feed may state; the transfer itself is
// then held to that stated length.
constexpr qint64 maxDownloadBytes = qint64(1) << 30;
} // namespace

QString UpdateCheckOutcome::message() const
{
    // Only the two good kinds return from inside the switch. Everything else reaches the general
    // failure text, and detail() supplies the specific reason.
    switch (kind) {
    case Kind::upToDate:
        return AppText::text(QStringLiteral("%@ is up to date."), {ProductIdentity::appName});
    case Kind::downloadReady:
        return AppText::text(QStringLiteral("Version %@ has been downloaded and verified."), {version});
    case Kind::failed:
        break;
    }
    return AppText::text(QStringLiteral("The update check failed."));
}

QString UpdateCheckOutcome::detail() const
{
    // A failure leaves the switch and returns the reason given when the outcome was made.
    switch (kind) {
    case Kind::upToDate:
        return {};
    case Kind::downloadReady:
        return AppText::text(QStringLiteral("Saved as %@. Nothing was installed."), {file});
    case Kind::failed:
        break;
    }
    return reason;
}

LiveUpdater::LiveUpdater(UpdaterConfiguration::Configured configuration, QString runningVersion,
                         QString downloadFolder, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), runningVersion_(std::move(runningVersion)),
      downloadFolder_(std::move(downloadFolder))
{
    // Never follow a redirect from https to http.
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void LiveUpdater::start(std::function<void(bool)> canCheckChanged,
                        std::function<void(const UpdateCheckOutcome&)> checked)
{
    canCheckChanged_ = std::move(canCheckChanged);
    checkedHandler_ = std::move(checked);
    // The first value arrives from the event loop, after start() has returned. checking_ is read
    // at that moment, so a check begun in between is reported as false.
    QTimer::singleShot(0, this, [this] { setCanCheck(!checking_); });
}

void LiveUpdater::setCanCheck(bool value)
{
    if (canCheckChanged_)
        canCheckChanged_(value);
}

bool LiveUpdater::signatureMatches(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    // Raw Ed25519 public keys are 32 bytes and signatures 64. Checking first matters because the
    // key call below is given a fixed length of 32 and would read past a shorter array.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    32),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL offers it only
    // as a one-shot call over the whole message.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match. A mismatch gives 0 and other errors may be negative, so a plain truth
    // test would accept an error.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            std::size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.data()),
                            std::size_t(data.size())) == 1;
}

QNetworkReply* LiveUpdater::get(const QUrl& url)
{
    // Both the feed and the release file are requested here, so they share the TLS settings and
    // the redirect policy set on the manager.
    QNetworkRequest request(url);
    if (ssl_)
        request.setSslConfiguration(*ssl_);
    return network_.get(request);
}

void LiveUpdater::checkForUpdates()
{
    // A call during a running check is dropped without an outcome of its own.
    if (checking_)
        return;
    // Set before any request goes out, so a second call from the callback below already finds the
    // check running.
    checking_ = true;
    setCanCheck(false);
    if (configuration_.feedURL.scheme().toLower() != QLatin1String("https")) {
        qCWarning(updateLog, "Update check refused: the feed is not https");
        // Deferred so that the outcome arrives after this call has returned, as it does for a
        // network answer.
        QTimer::singleShot(0, this, [this] {
            finish(UpdateCheckOutcome::failure(AppText::text(QStringLiteral("The update feed is not a secure address."))));
        });
        return;
    }
    QNetworkReply* reply = get(configuration_.feedURL);
    // Aborting makes the reply finish with an error, so a feed above 1 MiB reaches onFeed() as a
    // failed request. The reply is also the connection's context, which ends the handler together
    // with it.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFeed(reply); });
}

void LiveUpdater::onFeed(QNetworkReply* reply)
{
    // The reply is still emitting its signal here, so it is deleted later from the event loop.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(updateLog, "Update check failed: feed request error %d", int(reply->error()));
        return finish(UpdateCheckOutcome::failure(AppText::text(QStringLiteral("The update feed could not be downloaded."))));
    }
    const QJsonDocument feed = QJsonDocument::fromJson(reply->readAll());
    const auto running = VersionNumber::parse(runningVersion_);
    if (!feed.isObject() || !running) {
        qCWarning(updateLog, "Update check failed: the feed or the running version cannot be read");
        return finish(UpdateCheckOutcome::failure(AppText::text(QStringLiteral("The update feed could not be read."))));
    }
    std::optional<Release> newest;
    std::optional<VersionNumber> newestVersion;
    // Keeps the highest version above the running one, whatever the feed's order. With 1.2.0
    // running and 1.3.0, 1.2.5, 1.4.0 listed, 1.3.0 is taken, 1.2.5 skipped, and 1.4.0 replaces
    // it. Of two equal versions the first stays. A missing or empty list ends as up to date.
    for (const QJsonValue& value : feed.object().value(QStringLiteral("releases")).toArray()) {
        const QJsonObject item = value.toObject();
        const auto version = VersionNumber::parse(item.value(QStringLiteral("version")).toString());
        if (!version || !(*version > *running) || (newestVersion && !(*version > *newestVersion)))
            continue;
        newestVersion = version;
        // Bad fields are not rejected yet. A missing length becomes -1 and a malformed address an
        // empty one, and both fail the test below; a missing signature decodes to no bytes and
        // fails the size check in signatureMatches().
        newest = Release{item.value(QStringLiteral("version")).toString(),
                         QUrl(item.value(QStringLiteral("url")).toString(), QUrl::StrictMode),
                         item.value(QStringLiteral("length")).toInteger(-1),
                         QByteArray::fromBase64(item.value(QStringLiteral("signature")).toString().toLatin1())};
    }
    if (!newest)
        return finish({UpdateCheckOutcome::Kind::upToDate, {}, {}, {}});
    // Only the last part of the address's path names the saved file: "/dl/app-1.3.0.tar.gz" gives
    // "app-1.3.0.tar.gz". A path ending in a slash gives an empty name and is refused, as are
    // "..", "." and hidden names. When the newest release fails this test the check fails; no
    // older one is tried instead.
    const QString fileName = QFileInfo(newest->url.path()).fileName();
    if (newest->url.scheme() != QLatin1String("https") || newest->url.host().isEmpty() || newest->length <= 0 ||
        newest->length > maxDownloadBytes || fileName.isEmpty() || fileName.startsWith(QLatin1Char('.'))) {
        qCWarning(updateLog, "Update check failed: the newest release's download is not acceptable");
        return finish(UpdateCheckOutcome::failure(
            AppText::text(QStringLiteral("The newest version cannot be downloaded safely."))));
    }
    QNetworkReply* download = get(newest->url);
    const qint64 length = newest->length;
    // Stops at the first progress report beyond the stated length. A file that is too short is
    // caught by the size comparison in onDownload().
    connect(download, &QNetworkReply::downloadProgress, download, [download, length](qint64 received, qint64) {
        if (received > length)
            download->abort();
    });
    // The release is captured by value because newest ends with this function.
    connect(download, &QNetworkReply::finished, this,
            [this, download, release = *newest] { onDownload(download, release); });
}

void LiveUpdater::onDownload(QNetworkReply* reply, const Release& release)
{
    reply->deleteLater();
    // The whole file is held in memory until its length and signature have been checked, so
    // nothing is written to the download folder before both match.
    const QByteArray data = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || data.size() != release.length) {
        qCWarning(updateLog, "Update check failed: the download is incomplete or too long");
        return finish(UpdateCheckOutcome::failure(AppText::text(QStringLiteral("The download did not complete."))));
    }
    // Decoding is strict here: a configured key with an invalid character gives no key at all, and
    // the check ends with the signature failure.
    const auto publicKey = QByteArray::fromBase64Encoding(configuration_.publicKey.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!publicKey || !signatureMatches(data, release.signature, publicKey.decoded)) {
        qCWarning(updateLog, "Update check failed: the download's signature does not match");
        return finish(UpdateCheckOutcome::failure(
            AppText::text(QStringLiteral("The download's signature does not match, so it was not kept."))));
    }
    // Derives the name exactly as onFeed() did when it tested it; the two must stay alike, or the
    // tested name is not the one written.
    const QString path = QDir(downloadFolder_).filePath(QFileInfo(release.url.path()).fileName());
    if (!writeFileAtomically(data, QFile::encodeName(path).toStdString())) {
        qCWarning(updateLog, "Update check failed: the download could not be saved");
        return finish(UpdateCheckOutcome::failure(
            AppText::text(QStringLiteral("The download could not be saved in %@."), {downloadFolder_})));
    }
    // Never executable: the user decides what to do with it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    finish({UpdateCheckOutcome::Kind::downloadReady, release.version, path, {}});
}

void LiveUpdater::finish(UpdateCheckOutcome outcome)
{
    // A path that ended a check without coming here would leave this true, and every later check
    // would be dropped. Listeners get the outcome, first by signal and then by handler, before
    // they are told that checking is possible again.
    checking_ = false;
    Q_EMIT checked(outcome);
    if (checkedHandler_)
        checkedHandler_(outcome);
    setCanCheck(true);
}

} // namespace sorvaline
