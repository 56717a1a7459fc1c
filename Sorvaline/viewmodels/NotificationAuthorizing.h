#pragma once
// Whether the desktop lets this application show notifications, and the request for that permission.
// Both answers arrive later on the caller's thread; neither future fails.
#include <QFuture>
#include <QString>

#include <expected>

namespace sorvaline {

enum class NotificationPermission { notDetermined, allowed, denied };

class NotificationAuthorizing {
public:
    virtual ~NotificationAuthorizing() = default;

    virtual QFuture<NotificationPermission> permission() = 0;
    // Asks for alerts only; whether they were granted is read through permission() afterwards.
    virtual QFuture<std::expected<void, QString>> requestAuthorization() = 0;
};

} // namespace sorvaline
