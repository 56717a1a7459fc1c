#include "DockerStandIn.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSemaphore>
#include <QUrl>

namespace {

constexpr auto apiVersion = "1.45";

// The client prints sizes in decimal units with up to four significant figures.
qint64 bytesOf(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9.]+)\\s*(B|kB|KB|MB|GB|TB)$"));
    const auto match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return 0;
    static const QHash<QString, double> units{{QStringLiteral("B"), 1},   {QStringLiteral("kB"), 1e3},
                                              {QStringLiteral("KB"), 1e3}, {QStringLiteral("MB"), 1e6},
                                              {QStringLiteral("GB"), 1e9}, {QStringLiteral("TB"), 1e12}};
    return qint64(match.captured(1).toDouble() * units.value(match.captured(2)) + 0.5);
}

QString isoTime(const QString& printed)
{
    return QDateTime::fromString(printed.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toString(Qt::ISODate) + QLatin1Char('Z');
}

qint64 countOf(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// The engine's /system/df answer for what the client printed.
QJsonObject engineUsage(const QJsonObject& printed)
{
    QJsonArray images;
    for (const QJsonValue& value : printed.value(QStringLiteral("Images")).toArray()) {
        const QJsonObject image = value.toObject();
        const QString repository = image.value(QStringLiteral("Repository")).toString();
        const QString tag = image.value(QStringLiteral("Tag")).toString();
        QJsonArray tags;
        if (repository != QLatin1String("<none>"))
            tags.append(repository + QLatin1Char(':') + tag);
        images.append(QJsonObject{
            {QStringLiteral("Id"), image.value(QStringLiteral("ID"))},
            {QStringLiteral("ParentId"), QString()},
            {QStringLiteral("RepoTags"), tags},
            {QStringLiteral("RepoDigests"), QJsonArray()},
            {QStringLiteral("Created"),
             QDateTime::fromString(isoTime(image.value(QStringLiteral("CreatedAt")).toString()), Qt::ISODate)
                 .toSecsSinceEpoch()},
            {QStringLiteral("Size"), bytesOf(image.value(QStringLiteral("Size")).toString())},
            {QStringLiteral("SharedSize"), bytesOf(image.value(QStringLiteral("SharedSize")).toString())},
            {QStringLiteral("Labels"), QJsonObject()},
            {QStringLiteral("Containers"), countOf(image.value(QStringLiteral("Containers")).toString())},
        });
    }
    QJsonArray volumes;
    for (const QJsonValue& value : printed.value(QStringLiteral("Volumes")).toArray()) {
        const QJsonObject volume = value.toObject();
        volumes.append(QJsonObject{
            {QStringLiteral("Name"), volume.value(QStringLiteral("Name"))},
            {QStringLiteral("Driver"), volume.value(QStringLiteral("Driver"))},
            {QStringLiteral("Mountpoint"), volume.value(QStringLiteral("Mountpoint"))},
            {QStringLiteral("Scope"), volume.value(QStringLiteral("Scope"))},
            {QStringLiteral("Labels"), QJsonObject()},
            {QStringLiteral("Options"), QJsonObject()},
            {QStringLiteral("UsageData"),
             QJsonObject{{QStringLiteral("Size"), bytesOf(volume.value(QStringLiteral("Size")).toString())},
                         {QStringLiteral("RefCount"), countOf(volume.value(QStringLiteral("Links")).toString())}}},
        });
    }
    QJsonArray caches;
    for (const QJsonValue& value : printed.value(QStringLiteral("BuildCache")).toArray()) {
        const QJsonObject cache = value.toObject();
        caches.append(QJsonObject{
            {QStringLiteral("ID"), cache.value(QStringLiteral("ID"))},
            {QStringLiteral("Parents"), QJsonArray()},
            {QStringLiteral("Type"), cache.value(QStringLiteral("CacheType"))},
            {QStringLiteral("Description"), cache.value(QStringLiteral("Description"))},
            {QStringLiteral("InUse"), cache.value(QStringLiteral("InUse")).toString() == QLatin1String("true")},
            {QStringLiteral("Shared"), cache.value(QStringLiteral("Shared")).toString() == QLatin1String("true")},
            {QStringLiteral("Size"), bytesOf(cache.value(QStringLiteral("Size")).toString())},
            {QStringLiteral("CreatedAt"), isoTime(cache.value(QStringLiteral("CreatedAt")).toString())},
            {QStringLiteral("LastUsedAt"), isoTime(cache.value(QStringLiteral("LastUsedAt")).toString())},
            {QStringLiteral("UsageCount"), countOf(cache.value(QStringLiteral("UsageCount")).toString())},
        });
    }
    return {{QStringLiteral("LayersSize"), 0},
            {QStringLiteral("Images"), images},
            {QStringLiteral("Containers"), QJsonArray()},
            {QStringLiteral("Volumes"), volumes},
            {QStringLiteral("BuildCache"), caches}};
}

QByteArray response(int status, const QByteArray& reason, const QByteArray& body,
                    const QByteArray& type = "application/json")
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += QByteArray("Api-Version: ") + apiVersion + "\r\nOstype: linux\r\n";
    if (!body.isEmpty())
        out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return out + body;
}

QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray notFound(const QString& what)
{
    return response(404, "Not Found", json(QJsonObject{{QStringLiteral("message"), what}}));
}

} // namespace

DockerStandIn::DockerStandIn(const QString& socketPath, const QByteArray& recordedReport)
    : usage_(engineUsage(QJsonDocument::fromJson(recordedReport).object()))
{
    anchor_.moveToThread(&thread_);
    thread_.start();
    QSemaphore started;
    QMetaObject::invokeMethod(
        &anchor_,
        [this, socketPath, &started] {
            server_ = new QLocalServer;
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            QLocalServer::removeServer(socketPath);
            listening_ = server_->listen(socketPath);
            QObject::connect(server_, &QLocalServer::newConnection, server_, [this] {
                while (QLocalSocket* socket = server_->nextPendingConnection())
                    serve(socket);
            });
            started.release();
        },
        Qt::QueuedConnection);
    started.acquire();
}

DockerStandIn::~DockerStandIn()
{
    QMetaObject::invokeMethod(
        &anchor_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QStringList DockerStandIn::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

// One request after another on a kept-alive connection: the head, then a body of Content-Length bytes.
void DockerStandIn::serve(QLocalSocket* socket)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        for (;;) {
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            qsizetype length = 0;
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            buffer->remove(0, headEnd + 4 + length);
            const QByteArray method = requestLine.value(0);
            QString path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
            path.remove(QRegularExpression(QStringLiteral("^/v[0-9.]+")));
            const QByteArray reply = answer(method, path);
            socket->write(reply);
        }
    });
}

QByteArray DockerStandIn::answer(const QByteArray& method, const QString& path)
{
    QMutexLocker lock(&mutex_);
    if (path != QLatin1String("/_ping"))
        requests_.append(QString::fromLatin1(method) + QLatin1Char(' ') + path);
    if (path == QLatin1String("/_ping"))
        return method == "HEAD" ? response(200, "OK", {}) : response(200, "OK", "OK", "text/plain");
    if (method == "GET" && path == QLatin1String("/system/df"))
        return response(200, "OK", json(usage_));
    if (method == "DELETE" && path.startsWith(QLatin1String("/images/"))) {
        const QString id = path.mid(8);
        QJsonArray images = usage_.value(QStringLiteral("Images")).toArray();
        for (qsizetype i = 0; i < images.size(); ++i) {
            const QJsonObject image = images.at(i).toObject();
            if (image.value(QStringLiteral("Id")).toString() != id)
                continue;
            images.removeAt(i);
            usage_.insert(QStringLiteral("Images"), images);
            QJsonArray removed;
            for (const QJsonValue& tag : image.value(QStringLiteral("RepoTags")).toArray())
                removed.append(QJsonObject{{QStringLiteral("Untagged"), tag}});
            removed.append(QJsonObject{{QStringLiteral("Deleted"), id}});
            return response(200, "OK", json(removed));
        }
        return notFound(QStringLiteral("No such image: ") + id);
    }
    if (method == "DELETE" && path.startsWith(QLatin1String("/volumes/"))) {
        const QString name = path.mid(9);
        QJsonArray volumes = usage_.value(QStringLiteral("Volumes")).toArray();
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            if (volumes.at(i).toObject().value(QStringLiteral("Name")).toString() != name)
                continue;
            volumes.removeAt(i);
            usage_.insert(QStringLiteral("Volumes"), volumes);
            return response(204, "No Content", {});
        }
        return notFound(QStringLiteral("get ") + name + QStringLiteral(": no such volume"));
    }
    if (method == "POST" && path == QLatin1String("/build/prune")) {
        QJsonArray deleted;
        qint64 reclaimed = 0;
        for (const QJsonValue& cache : usage_.value(QStringLiteral("BuildCache")).toArray()) {
            deleted.append(cache.toObject().value(QStringLiteral("ID")));
            reclaimed += cache.toObject().value(QStringLiteral("Size")).toInteger();
        }
        usage_.insert(QStringLiteral("BuildCache"), QJsonArray());
        return response(200, "OK", json(QJsonObject{{QStringLiteral("CachesDeleted"), deleted},
                                                    {QStringLiteral("SpaceReclaimed"), reclaimed}}));
    }
    return notFound(QStringLiteral("the stand-in engine does not answer ") + path);
}
