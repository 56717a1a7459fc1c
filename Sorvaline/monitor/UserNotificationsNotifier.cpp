/*
 * Passes alerts to the desktop notification service and brings opened ones back as routes. The
 * route travels inside the notification as its user info and is rebuilt from there on opening. The
 * service is held by a QPointer, which turns null when the service is destroyed, so posting and
 * the permission answers test it first.
 */
#include "monitor/UserNotificationsNotifier.h"

#include "monitor/MonitoringLog.h"

#include <qcoro/qcorofuture.h>

namespace sorvaline {

UserNotificationsNotifier::UserNotificationsNotifier(DesktopNotifications* service, QObject* parent)
    : QObject(parent), service_(service)
{
    connect(service, &DesktopNotifications::opened, this, [this](const QVariantMap& userInfo) {
        // Tested at each opening, because onOpen is set after construction; an opening before that
        // is dropped.
        if (onOpen)
            onOpen(AlertRoute::fromUserInfo(userInfo));
    });
}

DesktopNotifications::Message UserNotificationsNotifier::makeContent(const RoutedAlert& alert)
{
    return {alert.alert.title, alert.alert.body, alert.route.userInfo()};
}

QCoro::Task<> UserNotificationsNotifier::post(RoutedAlert alert)
{
    // Stays false without a service, so a missing service and a refused post end in the same log
    // line.
    bool shown = false;
    if (service_) {
        auto posting = service_->post(makeContent(alert));
        shown = co_await posting;
    }
    if (!shown)
        logMonitoringFailure("notification not posted", {QStringLiteral("DesktopNotifications"), 1});
}

// The desktop asks no consent of its own: notifications are allowed exactly when its service is there.
QCoro::Task<NotificationPermission> UserNotificationsNotifier::permission()
{
    co_return service_ && service_->hasService() ? NotificationPermission::allowed : NotificationPermission::denied;
}

QCoro::Task<AuthorizationAnswer> UserNotificationsNotifier::requestAuthorization()
{
    // Answers at once without asking the user, and never sets the error.
    co_return AuthorizationAnswer{service_ && service_->hasService(), std::nullopt};
}

QUrl UserNotificationsNotifier::settingsURL(const QString& bundleIdentifier)
{
    QString address = QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    if (!bundleIdentifier.isEmpty())
        address += QStringLiteral("?id=") + bundleIdentifier;
    // Strict mode rejects a malformed address instead of repairing it, so an identifier with a
    // space in it leads to the System Settings application itself.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return QUrl::fromLocalFile(QStringLiteral("/System/Applications/System Settings.app"));
    return url;
}

} // namespace sorvaline
