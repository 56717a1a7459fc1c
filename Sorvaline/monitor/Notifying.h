#pragma once
// The application's one door to desktop notifications, as monitoring and the settings page hold it.
#include "monitor/AlertRoute.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace sorvaline {

enum class NotificationPermission { notDetermined, allowed, denied };

// What an authorization request answered; `error` set when the request itself failed.
struct AuthorizationAnswer {
    bool granted = false;
    std::optional<QString> error;
};

class Notifying {
public:
    virtual ~Notifying() = default;

    // Called on the GUI thread when the user opens a notification; unset until the shell sets it.
    std::function<void(const AlertRoute&)> onOpen;

    // Posts now, always as a new notification; a failure is logged, never passed on.
    virtual QCoro::Task<> post(RoutedAlert alert) = 0;
    virtual QCoro::Task<NotificationPermission> permission() = 0;
    virtual QCoro::Task<AuthorizationAnswer> requestAuthorization() = 0;
};

} // namespace sorvaline
