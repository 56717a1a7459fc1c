#pragma once
// Keeps one running instance per user: the first holds a lock file and listens on a local socket in
// the user's runtime folder; a later launch finds the lock taken, sends "show" and ends. The listener accepts only the fixed message "show"
// from a peer of the same user; anything else is dropped.
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>

class QLocalSocket;

namespace sorvaline {

class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This process is the instance; showRequested() tells of later launches.
        primary,
        // Another instance runs and was asked to show its window: this one should end.
        forwarded,
        // No private runtime folder or socket: this process runs without the guard.
        unavailable,
    };

    // `socketPath` defaults to "<bundle id>.instance" in $XDG_RUNTIME_DIR.
    // The lock file is the socket's path with ".lock" added.
    explicit SingleInstanceGuard(std::optional<QString> socketPath = std::nullopt, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    Claim claim();
    const QString& socketPath() const { return socketPath_; }

    static inline const QByteArray showMessage = QByteArrayLiteral("show");

Q_SIGNALS:
    void showRequested();

private:
    void onNewConnection();
    void onReadable(QLocalSocket* socket);
    bool sendShow();

    QString socketPath_;
    QLocalServer server_;
    int lockFd_ = -1;
};

} // namespace sorvaline
