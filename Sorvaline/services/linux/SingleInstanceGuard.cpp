#include "services/linux/SingleInstanceGuard.h"

#include "files/FileStatus.h"
#include "model/ProductIdentity.h"

#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorvaline {

namespace {

Q_LOGGING_CATEGORY(instanceLog, "com.marrowfield.sorvaline.shell")

constexpr int connectTimeoutMs = 1000;
constexpr int messageTimeoutMs = 2000;

// The runtime folder only counts when it is what the base-directory rules promise: an absolute
// folder of this user that nobody else can enter.
std::optional<QString> privateRuntimeFolder()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/')
        return std::nullopt;
    const auto status = statusOf(dir, FollowLinks::no);
    if (!status || !status->isDirectory() || status->stat.st_uid != ::geteuid() || (status->stat.st_mode & 077) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(dir);
}

// The uid of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr descriptor)
{
    struct ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// A listener bound at `path` itself, only for this user. Qt's access options bind in a folder of their own and
// rename the socket into place, which leaves a name that no longer leads to its file: the in-use check then
// cannot place the program's own socket, and every question on that file system stays unknown. The mode a
// socket's file takes at bind is set on the socket first.
int boundListener(const QByteArray& path)
{
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(std::optional<QString> socketPath, QObject* parent)
    : QObject(parent)
{
    if (socketPath) {
        socketPath_ = *socketPath;
    } else if (const auto folder = privateRuntimeFolder()) {
        socketPath_ = *folder + QLatin1Char('/') + ProductIdentity::bundleIdentifier + QStringLiteral(".instance");
    }
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    server_.close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

SingleInstanceGuard::Claim SingleInstanceGuard::claim()
{
    if (socketPath_.isEmpty())
        return Claim::unavailable;
    if (lockFd_ < 0) {
        // Listening alone cannot decide: the listener with access options replaces an existing socket.
        const QByteArray lockPath = QFile::encodeName(socketPath_ + QStringLiteral(".lock"));
        auto opened = openFileAt(AT_FDCWD, lockPath.constData(), O_RDWR | O_CREAT, 0600);
        if (!opened) {
            qCWarning(instanceLog, "single-instance lock not available: %s", opened.error().describe().c_str());
            return Claim::unavailable;
        }
        const int fd = opened->release();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return sendShow() ? Claim::forwarded : Claim::unavailable;
        }
        lockFd_ = fd;
    }
    // Holding the lock, any socket at the path was left by an instance that ended.
    QLocalServer::removeServer(socketPath_);
    if (server_.isListening())
        return Claim::primary;
    if (const int fd = boundListener(QFile::encodeName(socketPath_)); fd >= 0) {
        if (server_.listen(fd))
            return Claim::primary;
        ::close(fd);
    }
    qCWarning(instanceLog, "single-instance socket not available: %s", qUtf8Printable(server_.errorString()));
    return Claim::unavailable;
}

bool SingleInstanceGuard::sendShow()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // Only our own instance is told anything.
    if (peerUid(socket.socketDescriptor()) != ::geteuid())
        return false;
    socket.write(showMessage);
    socket.flush();
    const bool sent = socket.waitForBytesWritten(connectTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return sent;
}

void SingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (peerUid(socket->socketDescriptor()) != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never finishes its message is dropped.
        QPointer<QLocalSocket> guarded(socket);
        QTimer::singleShot(messageTimeoutMs, this, [guarded] {
            if (!guarded)
                return;
            guarded->setProperty("done", true);
            guarded->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            onReadable(socket);
            socket->deleteLater();
        });
    }
}

void SingleInstanceGuard::onReadable(QLocalSocket* socket)
{
    if (socket->property("done").toBool())
        return;
    // The whole message is "show", ended by the peer closing; a longer or different message, or
    // one that never ends, is dropped.
    const QByteArray buffered = socket->property("received").toByteArray() + socket->read(showMessage.size() + 1);
    if (buffered.size() > showMessage.size() || !showMessage.startsWith(buffered)) {
        socket->setProperty("done", true);
        socket->abort();
        return;
    }
    socket->setProperty("received", buffered);
    if (socket->state() == QLocalSocket::ConnectedState)
        return;
    socket->setProperty("done", true);
    if (buffered == showMessage)
        Q_EMIT showRequested();
}

} // namespace sorvaline
