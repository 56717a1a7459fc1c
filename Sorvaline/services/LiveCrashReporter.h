#pragma once
// Crash reporting for a build with an endpoint: starting installs the crash spool and sends what
// earlier runs left there, scrubbed, deleting each report once the server took it (2xx); stopping
// stops recording and deletes the unsent reports.
#include "services/CrashReporting.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>

#include <filesystem>
#include <optional>

namespace sorvaline {

class LiveCrashReporter : public QObject, public CrashReporting {
    Q_OBJECT

public:
    LiveCrashReporter(CrashReportOptions options, std::filesystem::path spoolFolder, QString home,
                      QObject* parent = nullptr);

    // Nothing without an acceptable endpoint in the bundle.
    static std::unique_ptr<LiveCrashReporter> make(const AppBundle& bundle, std::filesystem::path spoolFolder,
                                                   QString home);

    const CrashReportOptions& options() const { return options_; }
    bool isEnabled() const { return enabled_; }

    void start() override;
    void stop() override;

    // Sends the reports of earlier runs; `finished` follows when every answer is in.
    void sendPending();
    // For a server whose certificate only the caller trusts (tests); the checks stay on.
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }

Q_SIGNALS:
    void finished();

private:
    std::vector<std::filesystem::path> pendingReports() const;

    CrashReportOptions options_;
    std::filesystem::path spoolFolder_;
    QString home_;
    bool enabled_ = false;
    int inFlight_ = 0;
    std::optional<QSslConfiguration> ssl_;
    QNetworkAccessManager network_;
};

} // namespace sorvaline
