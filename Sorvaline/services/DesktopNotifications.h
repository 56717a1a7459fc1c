#pragma once
// The desktop's notification service as the notifier sees it: post a notification now, and hear when
// the user opens one this application posted.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace sorvaline {

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    struct Message {
        QString title;
        QString body;
        // Handed back unchanged by opened() (the alert's route).
        QVariantMap userInfo;
    };

    using QObject::QObject;

    // Shows the message at once. The future tells whether it was shown (by the service or by the
    // fallback); it never fails.
    virtual QFuture<bool> post(const Message& message) = 0;

    // Whether the desktop's notification service itself is there (running or startable), as
    // opposed to only the fallback.
    virtual bool hasService() const = 0;

Q_SIGNALS:
    // The user opened a notification that this object posted.
    void opened(const QVariantMap& userInfo);
};

} // namespace sorvaline
