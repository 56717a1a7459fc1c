#pragma once
// A stand-in Docker Engine on a unix socket, for the real docker client the program runs: it serves the
// recorded `docker system df -v` report in the engine's own shape, and the image list, in the dialect of
// the API version the client settled on, forgets what a removal removed, and records every request, so a
// test can see which command ran.
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

class QLocalServer;
class QLocalSocket;

class DockerStandIn {
public:
    // `recordedReport`: the client's JSON output of `system df -v --format '{{json .}}'`, which names an
    // image by its first tag only; `moreTags`: the further tags of an image, by its id.
    DockerStandIn(const QString& socketPath, const QByteArray& recordedReport,
                  const QHash<QString, QStringList>& moreTags = {});
    ~DockerStandIn();
    DockerStandIn(const DockerStandIn&) = delete;
    DockerStandIn& operator=(const DockerStandIn&) = delete;

    bool isListening() const { return listening_; }
    // "METHOD /path" of every request so far, the API version prefix left out.
    QStringList requests() const;
    // The API versions the clients asked in, such as 1.41 for Debian's.
    QSet<QString> apiVersions() const;
    // While held, a removal is recorded but not answered, so a test sees the window while the command
    // runs.
    void holdRemovals(bool held);

private:
    void serve(QLocalSocket* socket);
    QByteArray answer(const QByteArray& method, const QString& path, const QString& version);

    QThread thread_;
    // Lives on the thread, so work can be queued there.
    QObject anchor_;
    QLocalServer* server_ = nullptr;
    bool listening_ = false;
    mutable QMutex mutex_;
    QStringList requests_;
    QSet<QString> versions_;
    bool holding_ = false;
    QWaitCondition released_;
    QJsonObject usage_;
};
