#pragma once
// Notifications through org.freedesktop.Notifications on the session bus, with the tray item's
// message as the fallback when no notification service answers. The service broadcasts its signals
// for every application's notifications, so only ids this object was given count.
#include "services/DesktopNotifications.h"

#include <QDBusConnection>
#include <QPromise>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace sorvaline {

class FreedesktopNotifications : public DesktopNotifications {
    Q_OBJECT

public:
    // Shows a message through the tray item; false when there is none to show it.
    using TrayMessage = std::function<bool(const QString& title, const QString& body)>;

    explicit FreedesktopNotifications(QDBusConnection bus, QString appName, QObject* parent = nullptr);

    // Set by the owner of the tray item; empty until then.
    void setTrayFallback(TrayMessage fallback) { trayMessage_ = std::move(fallback); }

    QFuture<bool> post(const Message& message) override;
    bool hasService() const override;

    // The tray item's message was clicked: opens the last message shown there.
    void trayMessageClicked();

    // Notifications shown by the service and not yet opened or closed.
    std::size_t pendingCount() const { return pending_.size(); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void notify(const Message& message, const std::shared_ptr<QPromise<bool>>& promise);
    bool showInTray(const Message& message);

    QDBusConnection bus_;
    QString appName_;
    TrayMessage trayMessage_;
    std::map<uint, QVariantMap> pending_;
    std::optional<QVariantMap> trayUserInfo_;
    // Whether the server reads markup in bodies; unknown until it was asked.
    std::optional<bool> bodyMarkup_;
};

} // namespace sorvaline
