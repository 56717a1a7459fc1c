#pragma once
// The notifier over the desktop's notification service: each alert is a fresh, silent notification
// carrying its route, and opening one hands the route to onOpen.
#include "monitor/Notifying.h"
#include "services/DesktopNotifications.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace sorvaline {

class UserNotificationsNotifier : public QObject, public Notifying {
    Q_OBJECT

public:
    explicit UserNotificationsNotifier(DesktopNotifications* service, QObject* parent = nullptr);

    QCoro::Task<> post(RoutedAlert alert) override;
    // The desktop asks no per-application consent: notifications are allowed.
    QCoro::Task<NotificationPermission> permission() override;
    QCoro::Task<AuthorizationAnswer> requestAuthorization() override;

    static DesktopNotifications::Message makeContent(const RoutedAlert& alert);

    // The notification settings pane of the application on macOS; none on a desktop without one.
    static QUrl settingsURL(const QString& bundleIdentifier);

private:
    QPointer<DesktopNotifications> service_;
};

} // namespace sorvaline
