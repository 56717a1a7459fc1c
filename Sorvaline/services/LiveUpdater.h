#pragma once
// Our updater: fetches the feed over HTTPS, picks the newest release above the running version,
// downloads it and keeps it only when its length and Ed25519 signature match the feed. It never
// installs or runs what it downloads.
//
// Feed: {"releases": [{"version": "1.3.0", "url": "https://...", "length": 123, "signature": "<base64>"}]}
#include "services/UpdaterConfiguration.h"
#include "services/UpdaterDriving.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>

#include <optional>

class QNetworkReply;

namespace sorvaline {

class LiveUpdater : public QObject, public UpdaterDriving {
    Q_OBJECT

public:
    LiveUpdater(UpdaterConfiguration::Configured configuration, QString runningVersion, QString downloadFolder,
                QObject* parent = nullptr);

    void start(std::function<void(bool)> canCheckChanged,
               std::function<void(const UpdateCheckOutcome&)> checked) override;
    void checkForUpdates() override;

    // For a server whose certificate only the caller trusts (tests); the checks stay on.
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }

    static bool signatureMatches(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

Q_SIGNALS:
    void checked(const sorvaline::UpdateCheckOutcome& outcome);

private:
    struct Release {
        QString version;
        QUrl url;
        qint64 length = 0;
        QByteArray signature;
    };

    QNetworkReply* get(const QUrl& url);
    void onFeed(QNetworkReply* reply);
    void onDownload(QNetworkReply* reply, const Release& release);
    void finish(UpdateCheckOutcome outcome);
    void setCanCheck(bool value);

    UpdaterConfiguration::Configured configuration_;
    QString runningVersion_;
    QString downloadFolder_;
    std::function<void(bool)> canCheckChanged_;
    std::function<void(const UpdateCheckOutcome&)> checkedHandler_;
    bool checking_ = false;
    std::optional<QSslConfiguration> ssl_;
    QNetworkAccessManager network_;
};

} // namespace sorvaline
