/*
 * Turns spool files from earlier runs into posted envelopes. start() switches recording on and
 * calls sendPending(), which reads, decodes, scrubs and posts each file; the reply handlers then
 * delete the files that were accepted. inFlight_ counts the open posts, so that finished() goes
 * out when the last answer arrives. stop() clears the flag that sendPending() checks and removes
 * the waiting files.
 */
#include "services/LiveCrashReporter.h"

#include "files/RegularFile.h"
#include "model/ProductVersion.h"
#include "services/CrashEnvelope.h"
#include "services/CrashScrubbing.h"
#include "services/linux/CrashSpool.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace sorvaline {

namespace {
Q_LOGGING_CATEGORY(crashLog, "com.marrowfield.sorvaline.crashreports")

// A report is a few hundred frames and mappings at most; anything larger is not ours.
constexpr qint64 maxReportBytes = 4 * 1024 * 1024;
} // namespace

LiveCrashReporter::LiveCrashReporter(CrashReportOptions options, std::filesystem::path spoolFolder, QString home,
                                     QObject* parent)
    : QObject(parent), options_(std::move(options)), spoolFolder_(std::move(spoolFolder)), home_(std::move(home))
{
}

std::unique_ptr<LiveCrashReporter> LiveCrashReporter::make(const AppBundle& bundle, std::filesystem::path spoolFolder,
                                                           QString home)
{
    auto options = CrashReportOptions::make(bundle);
    if (!options)
        return nullptr;
    return std::make_unique<LiveCrashReporter>(std::move(*options), std::move(spoolFolder), std::move(home));
}

void LiveCrashReporter::start()
{
    if (enabled_)
        return;
    // Must be set before sendPending(), which sends nothing while this is false.
    enabled_ = true;
    // A failure here is only logged: recording is still switched on and earlier reports are still
    // sent.
    if (!CrashSpool::install(spoolFolder_))
        qCWarning(crashLog, "Crash reports: the spool folder could not be prepared");
    CrashSpool::setRecording(true);
    sendPending();
}

void LiveCrashReporter::stop()
{
    // Posts already under way are not aborted. Their handlers may find the file gone, which is why
    // removal errors are ignored there.
    enabled_ = false;
    CrashSpool::setRecording(false);
    for (const std::filesystem::path& report : pendingReports()) {
        std::error_code ignored;
        std::filesystem::remove(report, ignored);
    }
}

std::vector<std::filesystem::path> LiveCrashReporter::pendingReports() const
{
    // The paths are collected before anything is deleted, so callers can remove files without
    // changing a folder that is still being listed. A folder that cannot be opened gives an empty
    // list, and the spool in current use is left out.
    std::vector<std::filesystem::path> reports;
    std::error_code error;
    const std::filesystem::path current = CrashSpool::currentSpool();
    for (const auto& entry : std::filesystem::directory_iterator(spoolFolder_, error)) {
        std::error_code statError;
        if (entry.path().extension() == CrashSpool::spoolSuffix && entry.is_regular_file(statError) &&
            entry.path() != current)
            reports.push_back(entry.path());
    }
    return reports;
}

void LiveCrashReporter::sendPending()
{
    const auto target = CrashEnvelope::destination(QUrl(options_.dsn));
    if (!target || !enabled_) {
        // Sent from the event loop and not from inside this call, so a caller that connects after
        // calling still hears it.
        QTimer::singleShot(0, this, &LiveCrashReporter::finished);
        return;
    }
    for (const std::filesystem::path& report : pendingReports()) {
        std::optional<CrashEvent> event;
        // A file that cannot be read, or whose bytes do not decode, leaves event empty and is
        // deleted below without another try.
        if (const auto bytes = readRegularFile(report, maxReportBytes); bytes && *bytes)
            event = CrashEnvelope::eventFromSpool(**bytes, options_.release, options_.environment);
        if (!event) {
            // Empty (an earlier run ended without crashing) or not a record of ours.
            QFile::remove(QString::fromStdString(report.string()));
            continue;
        }
        // Works in place, so it has to come before the envelope is built from the event.
        CrashScrubbing::scrubEvent(*event, home_);
        QNetworkRequest request(target->url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-sentry-envelope"));
        request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=sorvaline/" +
                                                  QByteArray(ProductVersion::text) + ", sentry_key=" +
                                                  target->publicKey.toUtf8());
        if (ssl_)
            request.setSslConfiguration(*ssl_);
        // Replies finish from the event loop, after this loop has posted everything. Three posts
        // therefore count 3, 2, 1, 0 and give one finished().
        ++inFlight_;
        QNetworkReply* reply = network_.post(request, CrashEnvelope::envelope(*event, QDateTime::currentDateTimeUtc()));
        // The path is captured by copy because the list it comes from is gone when the answer
        // arrives.
        connect(reply, &QNetworkReply::finished, this, [this, reply, report] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Without an HTTP answer the status reads as 0. On failure the file stays, and a later
            // sendPending() picks it up again.
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
                std::error_code ignored;
                std::filesystem::remove(report, ignored);
            } else {
                qCWarning(crashLog, "Crash report not sent: HTTP %d, network error %d", status, int(reply->error()));
            }
            if (--inFlight_ == 0)
                Q_EMIT finished();
        });
    }
    // Reached with a zero count when no file was there or none held a usable record.
    if (inFlight_ == 0)
        QTimer::singleShot(0, this, &LiveCrashReporter::finished);
}

} // namespace sorvaline
