/*
 * Answers a Docker client over a local socket from a recorded usage report, which is turned once
 * into the engine's own JSON and then changed by the removals and prunes that clients ask for. The
 * server and its connections live on a thread of their own: bytes gathered per connection are cut
 * into requests, and each is answered in turn from the shared state. The test's thread changes and
 * reads that state under the same mutex, while starting and stopping the server is handed over to
 * the server's thread. As that one thread serves every connection, a held removal stalls them all
 * until it is released.
 */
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

// The engine it stands in for: Docker 26, which answers clients down to API 1.24 in their own dialect.
constexpr auto apiVersion = "1.45";
// This version itself is still accepted; 1.23 is the first one refused.
constexpr auto minimumApiVersion = "1.24";

// Dotted API versions compared number by number, as the engine compares them.
bool versionBefore(const QString& version, const QString& other)
{
    // Compared as text, "1.9" would come after "1.45"; as numbers, 9 is less than 45, so it comes
    // before.
    const QStringList a = version.split(u'.'), b = other.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // A part that is not there reads as 0, so "1.45" and "1.45.0" are equal, and an empty
        // version counts as 0.
        const int x = a.value(i).toInt(), y = b.value(i).toInt();
        if (x != y)
            return x < y;
    }
    return false;
}

// The usage answer as the engine words it for a client of `version`: before 1.44 images carry
// "VirtualSize", which clients before 25 read as the image's size; before 1.42 build-cache records name
// one "Parent".
QJsonObject usageFor(QJsonObject usage, const QString& version)
{
    // A request without a version in its path gets the stored form. Without this test the empty
    // version would count as 0 and get the fields of the oldest clients.
    if (version.isEmpty())
        return usage;
    // The two steps add up: a client of 1.43 gets only this one, a client of 1.41 this one and the
    // next.
    if (versionBefore(version, QStringLiteral("1.44"))) {
        QJsonArray images;
        for (const QJsonValue& value : usage.value(QStringLiteral("Images")).toArray()) {
            // A copy, as JSON values are, so the changed images are gathered in a new array.
            // `usage` is a copy as well, and the stored answer stays as it was for clients of
            // other versions.
            QJsonObject image = value.toObject();
            image.insert(QStringLiteral("VirtualSize"), image.value(QStringLiteral("Size")));
            images.append(image);
        }
        usage.insert(QStringLiteral("Images"), images);
    }
    if (versionBefore(version, QStringLiteral("1.42"))) {
        QJsonArray caches;
        for (const QJsonValue& value : usage.value(QStringLiteral("BuildCache")).toArray()) {
            QJsonObject cache = value.toObject();
            // An empty "Parents" gives an empty "Parent", since reading past the end of a JSON
            // array yields an undefined value and not an error.
            cache.insert(QStringLiteral("Parent"), cache.value(QStringLiteral("Parents")).toArray().at(0).toString());
            cache.remove(QStringLiteral("Parents"));
            caches.append(cache);
        }
        usage.insert(QStringLiteral("BuildCache"), caches);
    }
    return usage;
}

// The client prints sizes in decimal units with up to four significant figures.
qint64 bytesOf(const QString& text)
{
    // Text of another shape, such as "N/A", counts as 0 bytes.
    static const QRegularExpression shape(QStringLiteral("^([0-9.]+)\\s*(B|kB|KB|MB|GB|TB)$"));
    const auto match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return 0;
    static const QHash<QString, double> units{{QStringLiteral("B"), 1},   {QStringLiteral("kB"), 1e3},
                                              {QStringLiteral("KB"), 1e3}, {QStringLiteral("MB"), 1e6},
                                              {QStringLiteral("GB"), 1e9}, {QStringLiteral("TB"), 1e12}};
    // The half rounds to the nearest byte, as the conversion alone cuts off the fraction: "5.59MB"
    // becomes 5590000 even if the product falls just short of it.
    return qint64(match.captured(1).toDouble() * units.value(match.captured(2)) + 0.5);
}

QString isoTime(const QString& printed)
{
    // The first 19 characters are the date and time: "2024-05-22 10:18:12 +0000 UTC" becomes
    // "2024-05-22T10:18:12Z". The zone is dropped and not converted, so the printed time has to be
    // UTC.
    return QDateTime::fromString(printed.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toString(Qt::ISODate) + QLatin1Char('Z');
}

qint64 countOf(const QString& text)
{
    // -1 stands for a count that is not known, which keeps text such as "N/A" apart from a real
    // "0".
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// The engine's /system/df answer for what the client printed.
QJsonObject engineUsage(const QJsonObject& printed, const QHash<QString, QStringList>& moreTags)
{
    // The printed report holds sizes, counts and flags as text, where the engine's answer has
    // numbers and booleans, so each kind goes through its own conversion.
    QJsonArray images;
    for (const QJsonValue& value : printed.value(QStringLiteral("Images")).toArray()) {
        const QJsonObject image = value.toObject();
        const QString repository = image.value(QStringLiteral("Repository")).toString();
        const QString tag = image.value(QStringLiteral("Tag")).toString();
        QJsonArray tags;
        if (repository != QLatin1String("<none>"))
            tags.append(repository + QLatin1Char(':') + tag);
        // Further tags are looked up by the image's full ID. An image printed as alpine with tag
        // 3.19 and given alpine:latest here ends up with both, in that order.
        for (const QString& more : moreTags.value(image.value(QStringLiteral("ID")).toString()))
            tags.append(more);
        // "Created" is in seconds since 1970. The printed time goes through isoTime first because
        // its final Z makes Qt read it as UTC; without it the machine's own zone would shift the
        // result.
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
        // What the client prints as "Links" is the engine's "RefCount", and it sits with the size
        // under "UsageData".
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
        // "Parents" is left empty for every record, so older clients get an empty "Parent" from
        // usageFor.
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
    // No containers are listed. Whether one uses an image shows only in that image's "Containers"
    // count, which is also what the removal of a tag looks at.
    return {{QStringLiteral("LayersSize"), 0},
            {QStringLiteral("Images"), images},
            {QStringLiteral("Containers"), QJsonArray()},
            {QStringLiteral("Volumes"), volumes},
            {QStringLiteral("BuildCache"), caches}};
}

// Puts a whole HTTP reply together. Every line in `headers` must bring its own line end, because
// the next header follows directly.
QByteArray response(int status, const QByteArray& reason, const QByteArray& body,
                    const QByteArray& type = "application/json", const QByteArray& headers = {})
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += QByteArray("Api-Version: ") + apiVersion + "\r\nOstype: linux\r\nServer: Docker/26.1.5 (linux)\r\n" + headers;
    if (!body.isEmpty())
        out += "Content-Type: " + type + "\r\n";
    // The length is sent even when it is 0: the connection stays open after a reply, so the client
    // can tell where this one ends only by its length.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return out + body;
}

QByteArray json(const QJsonValue& value)
{
    // A JSON document holds an array or an object and nothing else. Any other value, an undefined
    // one included, comes out as "{}".
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray notFound(const QString& what)
{
    // The engine reports errors as an object with a "message", which the Docker client prints to
    // its user.
    return response(404, "Not Found", json(QJsonObject{{QStringLiteral("message"), what}}));
}

} // namespace

// Returns only once the server has tried to bind, so `listening_` is settled by then and a client
// can connect at once.
DockerStandIn::DockerStandIn(const QString& socketPath, const QByteArray& recordedReport,
                             const QHash<QString, QStringList>& moreTags)
    : usage_(engineUsage(QJsonDocument::fromJson(recordedReport).object(), moreTags)), socketPath_(socketPath)
{
    // Calls queued on `anchor_` run on the thread it lives in, which is how the other methods get
    // work done on the server's thread.
    anchor_.moveToThread(&thread_);
    thread_.start();
    QSemaphore started;
    QMetaObject::invokeMethod(
        &anchor_,
        [this, socketPath, &started] {
            // Created on the server's thread so that its signals, and the sockets it hands out,
            // belong there. It has no parent; the destructor deletes it.
            server_ = new QLocalServer;
            // Bound at its own name in the run's private runtime folder: a socket renamed into place (as Qt's
            // access options do) cannot be placed by a user's in-use check.
            QLocalServer::removeServer(socketPath);
            listening_ = server_->listen(socketPath);
            QObject::connect(server_, &QLocalServer::newConnection, server_, [this] {
                // One signal can stand for several waiting connections, so they are taken until
                // none is left.
                while (QLocalSocket* socket = server_->nextPendingConnection())
                    serve(socket);
            });
            started.release();
        },
        Qt::QueuedConnection);
    // The queued function uses `started` by reference, so this wait also keeps the semaphore alive
    // until it has been released.
    started.acquire();
}

DockerStandIn::~DockerStandIn()
{
    // This has to come first: a removal still held would keep the server's thread waiting in
    // answer(), and the blocking call below would never get its turn.
    holdRemovals(false);
    // The server must be deleted on the thread it lives in, and before that thread's event loop
    // ends, as nothing would run the call afterwards.
    QMetaObject::invokeMethod(
        &anchor_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void DockerStandIn::holdRemovals(bool held)
{
    // A held removal gives up the mutex while it waits, so this call gets through, and the test
    // can add tags or containers in the meantime.
    QMutexLocker lock(&mutex_);
    holding_ = held;
    if (!held)
        released_.wakeAll();
}

// `id` is the full form with "sha256:" in front, as the refusals cut off its first seven
// characters. Nothing checks for an id that is already listed; a removal acts on the first match.
void DockerStandIn::addImage(const QString& id, const QStringList& tags, qint64 bytes)
{
    QMutexLocker lock(&mutex_);
    QJsonArray images = usage_.value(QStringLiteral("Images")).toArray();
    images.append(QJsonObject{
        {QStringLiteral("Id"), id},
        {QStringLiteral("ParentId"), QString()},
        {QStringLiteral("RepoTags"), QJsonArray::fromStringList(tags)},
        {QStringLiteral("RepoDigests"), QJsonArray()},
        {QStringLiteral("Created"), 1717000000},
        {QStringLiteral("Size"), bytes},
        {QStringLiteral("SharedSize"), 0},
        {QStringLiteral("Labels"), QJsonObject()},
        {QStringLiteral("Containers"), 0},
    });
    // The array was taken out as a copy, so the change counts only once it is put back.
    usage_.insert(QStringLiteral("Images"), images);
}

// The caller must hold `mutex_`. It is kept apart from addTag because answer() already holds the
// mutex when it adds a tag, and locking it twice on one thread would hang. An unknown id changes
// nothing.
void DockerStandIn::addTagLocked(const QString& id, const QString& tag)
{
    QJsonArray images = usage_.value(QStringLiteral("Images")).toArray();
    for (qsizetype i = 0; i < images.size(); ++i) {
        QJsonObject image = images.at(i).toObject();
        if (image.value(QStringLiteral("Id")).toString() != id)
            continue;
        QJsonArray tags = image.value(QStringLiteral("RepoTags")).toArray();
        tags.append(tag);
        image.insert(QStringLiteral("RepoTags"), tags);
        images.replace(i, image);
    }
    usage_.insert(QStringLiteral("Images"), images);
}

// Needs `mutex_` held, like addTagLocked. A count above 0 makes the engine refuse to remove the
// image's last tag.
void DockerStandIn::startContainerLocked(const QString& id)
{
    QJsonArray images = usage_.value(QStringLiteral("Images")).toArray();
    for (qsizetype i = 0; i < images.size(); ++i) {
        QJsonObject image = images.at(i).toObject();
        if (image.value(QStringLiteral("Id")).toString() != id)
            continue;
        image.insert(QStringLiteral("Containers"), image.value(QStringLiteral("Containers")).toInteger() + 1);
        images.replace(i, image);
    }
    usage_.insert(QStringLiteral("Images"), images);
}

void DockerStandIn::addTag(const QString& id, const QString& tag)
{
    QMutexLocker lock(&mutex_);
    addTagLocked(id, tag);
}

void DockerStandIn::startContainer(const QString& id)
{
    QMutexLocker lock(&mutex_);
    startContainerLocked(id);
}

// Stages a change that happens between the user's decision and the removal. It waits until a
// DELETE names exactly `reference`, is made just before that request is judged, and is then used
// up. For example, a container started this way on an image whose only tag is `reference` turns
// the removal into a conflict. `id` may be that of another image.
void DockerStandIn::changeBeforeRemovalOf(const QString& reference, Change change, const QString& id, const QString& tag)
{
    QMutexLocker lock(&mutex_);
    pending_.append({reference, change, id, tag});
}

void DockerStandIn::setAnswering(bool answering)
{
    // The server may be touched only on its own thread. The call blocks, so on return new clients
    // already meet the new state; it must therefore not be made from the server's thread, nor
    // while a removal is held.
    QMetaObject::invokeMethod(
        &anchor_,
        [this, answering] {
            if (!answering) {
                // Closing refuses new connections but leaves open ones alone. The images and the
                // request log are kept for when the engine answers again.
                server_->close();
                QLocalServer::removeServer(socketPath_);
                return;
            }
            // Asking for an engine that already answers changes nothing.
            if (!server_->isListening())
                server_->listen(socketPath_);
        },
        Qt::BlockingQueuedConnection);
}

// A copy taken under the lock, in order of arrival. Paths stand without their version and query,
// as in "DELETE /images/alpine:latest", and pings are left out.
QStringList DockerStandIn::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

// Holds every version a client named in a path, also in pings and in requests refused for their
// version.
QSet<QString> DockerStandIn::apiVersions() const
{
    QMutexLocker lock(&mutex_);
    return versions_;
}

// One request after another on a kept-alive connection: the head, then a body of Content-Length bytes.
void DockerStandIn::serve(QLocalSocket* socket)
{
    // Each connection has its own buffer, kept alive by the handler that shares it, so a request
    // that arrives in pieces is not mixed with another client's.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // One read can bring part of a request or several at once, so whole ones are taken until
        // the rest is incomplete; that rest waits for the next read.
        for (;;) {
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            // Without the header the body counts as empty, as with a plain GET.
            qsizetype length = 0;
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line that ends the head. With the head ending at 40 and a body of
            // 10 bytes, 54 bytes must be there.
            if (buffer->size() < headEnd + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            // Head and body go together, so the buffer starts with the next request. The body
            // itself is not used.
            buffer->remove(0, headEnd + 4 + length);
            const QByteArray method = requestLine.value(0);
            // Only the path is kept; what follows a question mark has no effect on the answer.
            QString path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
            static const QRegularExpression versioned(QStringLiteral("^/v([0-9]+\\.[0-9]+)(/.*)$"));
            QString version;
            // "/v1.45/system/df" splits into "1.45" and "/system/df". A path without a version
            // stays whole and leaves `version` empty.
            if (const auto match = versioned.match(path); match.hasMatch()) {
                version = match.captured(1);
                path = match.captured(2);
            }
            const QByteArray reply = answer(method, path, version);
            socket->write(reply);
        }
    });
}

QByteArray DockerStandIn::answer(const QByteArray& method, const QString& path, const QString& version)
{
    // Held for the whole answer, so a request sees and changes the state in one piece, apart from
    // the wait below.
    QMutexLocker lock(&mutex_);
    // Logged before the wait, so a test can see that a removal has arrived while it is still held.
    if (path != QLatin1String("/_ping"))
        requests_.append(QString::fromLatin1(method) + QLatin1Char(' ') + path);
    // A loop, because a wait can end while removals are held again. Other methods pass.
    while (holding_ && method == "DELETE")
        released_.wait(&mutex_);
    if (!version.isEmpty())
        versions_.insert(version);
    // 1.45 itself passes and 1.46 is refused. An empty version counts as 0 and is never too new.
    if (versionBefore(QString::fromLatin1(apiVersion), version))
        return response(400, "Bad Request", json(QJsonObject{{QStringLiteral("message"),
            QStringLiteral("client version %1 is too new. Maximum supported API version is %2").arg(version, QLatin1String(apiVersion))}}));
    // The test for an empty version is needed here, as it would count as 0 and be refused as too
    // old.
    if (!version.isEmpty() && versionBefore(version, QString::fromLatin1(minimumApiVersion)))
        return response(400, "Bad Request", json(QJsonObject{{QStringLiteral("message"),
            QStringLiteral("client version %1 is too old. Minimum supported API version is %2, please upgrade your client to a newer version")
                .arg(version, QLatin1String(minimumApiVersion))}}));
    if (path == QLatin1String("/_ping")) {
        // As the engine answers a ping: never cached, with its experimental setting.
        const QByteArray headers = "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n"
                                   "Docker-Experimental: false\r\n";
        // A reply to HEAD must carry no body, so "OK" goes only to the other methods.
        return response(200, "OK", method == "HEAD" ? QByteArray() : QByteArray("OK"), "text/plain; charset=utf-8", headers);
    }
    if (method == "GET" && path == QLatin1String("/system/df"))
        return response(200, "OK", json(usageFor(usage_, version)));
    // The image list holds the same summaries as the usage answer.
    if (method == "GET" && path == QLatin1String("/images/json"))
        return response(200, "OK", json(usageFor(usage_, version).value(QStringLiteral("Images"))));
    if (method == "DELETE" && path.startsWith(QLatin1String("/images/"))) {
        // By id, which the engine refuses for an image of several tags, or by one tag, which only untags
        // it until its last tag goes.
        const QString reference = path.mid(8);
        // Every change staged for this reference is made, in the order it was staged, even if the
        // removal is then refused. Taking one out moves the next into its place, so `p` steps
        // back: after taking entry 0 it is -1, and the loop returns to 0.
        for (qsizetype p = 0; p < pending_.size(); ++p) {
            if (pending_.at(p).reference != reference)
                continue;
            const PendingChange change = pending_.takeAt(p--);
            if (change.change == Change::startContainer)
                startContainerLocked(change.id);
            else
                addTagLocked(change.id, change.tag);
        }
        // Read only after the staged changes, which write to `usage_` themselves; an earlier copy
        // would undo them when it is put back.
        QJsonArray images = usage_.value(QStringLiteral("Images")).toArray();
        for (qsizetype i = 0; i < images.size(); ++i) {
            QJsonObject image = images.at(i).toObject();
            const QString id = image.value(QStringLiteral("Id")).toString();
            QJsonArray tags = image.value(QStringLiteral("RepoTags")).toArray();
            QJsonArray removed;
            if (id == reference) {
                // The message shows the id as Docker shortens it: without the seven characters of
                // "sha256:" and cut to twelve digits, such as 3f57d9401f8d.
                if (tags.size() > 1)
                    return response(409, "Conflict", json(QJsonObject{{QStringLiteral("message"),
                        QStringLiteral("conflict: unable to delete %1 (must be forced) - image is referenced in multiple repositories")
                            .arg(id.mid(7, 12))}}));
                for (const QJsonValue& tag : tags)
                    removed.append(QJsonObject{{QStringLiteral("Untagged"), tag}});
                tags = QJsonArray();
            } else if (tags.contains(QJsonValue(reference))) {
                // The last tag of an image a container uses stays, as the engine keeps it without force.
                if (tags.size() == 1 && image.value(QStringLiteral("Containers")).toInteger() > 0)
                    return response(409, "Conflict", json(QJsonObject{{QStringLiteral("message"),
                        QStringLiteral("conflict: unable to remove repository reference \"%1\" (must force) - container "
                                       "5a9b8c7d6e5f is using its referenced image %2").arg(reference, id.mid(7, 12))}}));
                // The position is looked up in a variant list, as a JSON array has no search for
                // one. The test above makes sure the tag is there.
                tags.removeAt(tags.toVariantList().indexOf(reference));
                removed.append(QJsonObject{{QStringLiteral("Untagged"), reference}});
            } else {
                continue;
            }
            // With alpine:3.19 and alpine:latest, removing the second only untags it; removing the
            // first after that leaves no tag, so the image goes too and the reply lists "Untagged"
            // and then "Deleted".
            if (tags.isEmpty()) {
                images.removeAt(i);
                removed.append(QJsonObject{{QStringLiteral("Deleted"), id}});
            } else {
                image.insert(QStringLiteral("RepoTags"), tags);
                images.replace(i, image);
            }
            // The loop ends with the first match, so taking an entry out of the array cannot make
            // it skip another.
            usage_.insert(QStringLiteral("Images"), images);
            return response(200, "OK", json(removed));
        }
        return notFound(QStringLiteral("No such image: ") + reference);
    }
    if (method == "DELETE" && path.startsWith(QLatin1String("/volumes/"))) {
        const QString name = path.mid(9);
        QJsonArray volumes = usage_.value(QStringLiteral("Volumes")).toArray();
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            if (volumes.at(i).toObject().value(QStringLiteral("Name")).toString() != name)
                continue;
            // Unlike the tags of an image, a volume goes whole at the first request; a second one
            // for the same name gets the 404 below.
            volumes.removeAt(i);
            usage_.insert(QStringLiteral("Volumes"), volumes);
            return response(204, "No Content", {});
        }
        return notFound(QStringLiteral("get ") + name + QStringLiteral(": no such volume"));
    }
    // Empties the whole build cache and reports the ids and the sum of their sizes. A second prune
    // finds nothing and reports an empty list and 0.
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
    // Anything else gets a 404 that names the path. It has already been logged, so requests()
    // shows what the client tried.
    return notFound(QStringLiteral("the stand-in engine does not answer ") + path);
}
