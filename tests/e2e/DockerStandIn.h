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

    // The engine's state changed behind the program's back, as a user's own docker commands change it.
    void addImage(const QString& id, const QStringList& tags, qint64 bytes);
    void addTag(const QString& id, const QString& tag);
    // A container made from the image: the engine then keeps the image's last tag.
    void startContainer(const QString& id);
    // Such a change made just before the engine answers the removal of `reference`: between the
    // program's last look and its command.
    enum class Change { startContainer, addTag };
    void changeBeforeRemovalOf(const QString& reference, Change change, const QString& id, const QString& tag = {});
    // A stopped engine: its socket no longer takes connections, until it answers again.
    void setAnswering(bool answering);

private:
    struct PendingChange {
        QString reference;
        Change change;
        QString id;
        QString tag;
    };
    // With the lock held.
    void addTagLocked(const QString& id, const QString& tag);
    void startContainerLocked(const QString& id);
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
    QList<PendingChange> pending_;
    QString socketPath_;
};
