/*
 * Posts messages to the desktop's notification service and emits opened with a message's user info
 * when it is clicked. The first post asks for the server's capabilities, then notify sends the
 * message and files its user info under the id the server returns. Later signals look that id up,
 * and unknown ids are ignored. If the call fails, the tray shows the message instead, and only the
 * latest tray message can be opened.
 */
#include "services/linux/FreedesktopNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPromise>

namespace sorvaline {

namespace {

Q_LOGGING_CATEGORY(notificationsLog, "com.marrowfield.sorvaline.monitoring")

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QString appName, QObject* parent)
    : DesktopNotifications(parent), bus_(std::move(bus)), appName_(std::move(appName))
{
    // The SLOT text is matched by name at run time, so renaming a slot or changing its parameters
    // still compiles but stops the signals from arriving.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

bool FreedesktopNotifications::hasService() const
{
    const QDBusConnectionInterface* busInterface = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!busInterface)
        return false;
    // A service that is not running still counts if the bus can start it on demand. These queries
    // wait for the bus to answer.
    if (busInterface->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> startable = busInterface->activatableServiceNames();
    return startable.isValid() && startable.value().contains(service);
}

QFuture<bool> FreedesktopNotifications::post(const Message& message)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    if (bodyMarkup_) {
        notify(message, promise);
        return future;
    }
    // Whether the server reads markup in the body decides how the body is escaped; asked once.
    const QDBusMessage ask = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    // The watcher belongs to this object. If the object goes first, the promise is destroyed
    // unfinished, and its future ends cancelled without a result.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, message, promise] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        // After a failed reply the value stays unset: this message goes out unescaped, and the
        // next post asks again.
        if (reply.isValid())
            bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        notify(message, promise);
    });
    return future;
}

void FreedesktopNotifications::notify(const Message& message, const std::shared_ptr<QPromise<bool>>& promise)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Titles and paths are plain text: a server that reads markup must not interpret them.
    const QString body = bodyMarkup_.value_or(false) ? message.body.toHtmlEscaped() : message.body;
    // The urgency hint has to travel as a byte, hence uchar; a plain int would be sent as another
    // D-Bus type.
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // Id 0 asks for a new notification instead of replacing one, and -1 leaves the display time to
    // the server. The "default" action is the key onActionInvoked waits for.
    call << appName_ << uint(0) << QString() << message.title << body
         << QStringList{QStringLiteral("default"), QString()} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, message, promise] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        bool shown = false;
        if (reply.isValid()) {
            pending_[reply.value()] = message.userInfo;
            shown = true;
        } else {
            qCInfo(notificationsLog, "notification not posted: %s", qUtf8Printable(reply.error().name()));
            shown = showInTray(message);
        }
        promise->addResult(shown);
        promise->finish();
    });
}

bool FreedesktopNotifications::showInTray(const Message& message)
{
    // On failure the user info of an earlier tray message is kept, as that one may still be
    // clicked.
    if (!trayMessage_ || !trayMessage_(message.title, message.body))
        return false;
    trayUserInfo_ = message.userInfo;
    return true;
}

void FreedesktopNotifications::trayMessageClicked()
{
    if (!trayUserInfo_)
        return;
    // Emptied before the signal goes out, so a second click on the same message opens nothing.
    const QVariantMap userInfo = *std::exchange(trayUserInfo_, std::nullopt);
    Q_EMIT opened(userInfo);
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& actionKey)
{
    const auto found = pending_.find(id);
    if (found == pending_.end() || actionKey != QStringLiteral("default"))
        return;
    // Copied out and erased before emitting, so the closing signal that may follow for this id
    // finds nothing left to do.
    const QVariantMap userInfo = found->second;
    pending_.erase(found);
    Q_EMIT opened(userInfo);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint)
{
    pending_.erase(id);
}

} // namespace sorvaline
