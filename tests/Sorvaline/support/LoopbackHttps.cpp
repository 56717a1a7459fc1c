/*
 * Makes a throwaway certificate, listens with it on a loopback port and answers each connection
 * once. The constructor does the setup; from then on serve() runs from socket signals, so the
 * thread that owns the server needs a running event loop. Each complete request is added to
 * requests_ and then answered from responses_, so a test has to call answer() before the request
 * arrives.
 */
#include "LoopbackHttps.h"

#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace sorvaline::test {

namespace {

// The pointer refers to memory the BIO owns; QByteArray copies it, so the text outlives the BIO.
QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A P-256 key and a self-signed certificate for 127.0.0.1 and localhost, valid for a day.
std::pair<QByteArray, QByteArray> makeCertificate()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // Versions count from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting a minute in the past keeps the certificate from being not yet valid when it is used
    // at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients match the host against the alternative names, so the IP address must be listed
    // there. CA:TRUE lets the certificate act as its own authority in trustingConfiguration().
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers every field set above.
    X509_sign(cert.get(), key.get(), EVP_sha256());
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), cert.get());
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return {bioText(certBio.get()), bioText(keyBio.get())};
}

} // namespace

LoopbackHttps::LoopbackHttps()
{
    const auto [certPem, keyPem] = makeCertificate();
    certificate_ = QSslCertificate(certPem, QSsl::Pem);
    key_ = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate_);
    config.setPrivateKey(key_);
    server_.setSslConfiguration(config);
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (server_.hasPendingConnections())
            serve(qobject_cast<QSslSocket*>(server_.nextPendingConnection()));
    });
    // Port 0 lets the system choose a free port, which port() and baseUrl() then report.
    server_.listen(QHostAddress::LocalHost, 0);
}

QSslConfiguration LoopbackHttps::trustingConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificate_);
    return config;
}

void LoopbackHttps::serve(QSslSocket* socket)
{
    // The handler below owns the buffer through its capture, so partial data is kept between
    // readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // A request may arrive in pieces; until the blank line is there, wait for more.
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Without the header the length is 0 and the request is complete at once. With headerEnd
        // 50 and length 10, handling waits for 64 bytes, 4 of them the blank-line marker.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        request.body = buffer->mid(headerEnd + 4, length);
        // Answers are looked up without the query, so "/a?x=1" finds the answer for "/a", while
        // the recorded path keeps it.
        const QByteArray pathOnly = request.path.split('?').value(0);
        requests_.append(request);
        const CannedResponse response = responses_.value(pathOnly, CannedResponse{404, "missing"});
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Length: " +
                      QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body);
        // The socket closes only after the pending response has been written; deleteLater then
        // runs on disconnection.
        socket->disconnectFromHost();
    });
}

} // namespace sorvaline::test
