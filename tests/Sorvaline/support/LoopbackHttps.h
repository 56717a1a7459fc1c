#pragma once
// An HTTPS server on 127.0.0.1 for tests, with a certificate made on the spot that only requests given
// `trustingConfiguration()` accept. It records each request and answers with what it was told.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

#include <functional>

namespace sorvaline::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct CannedResponse {
    int status = 200;
    QByteArray body;
};

class LoopbackHttps : public QObject {
    Q_OBJECT

public:
    LoopbackHttps();

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

    // The default configuration plus this server's certificate as a trusted authority.
    QSslConfiguration trustingConfiguration() const;

    // Answers by path; a path without an answer gets 404.
    void answer(const QByteArray& path, CannedResponse response) { responses_.insert(path, response); }
    const QList<RecordedRequest>& requests() const { return requests_; }

private:
    void serve(QSslSocket* socket);

    QSslCertificate certificate_;
    QSslKey key_;
    QSslServer server_;
    QMap<QByteArray, CannedResponse> responses_;
    QList<RecordedRequest> requests_;
};

} // namespace sorvaline::test
