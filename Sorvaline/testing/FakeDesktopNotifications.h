#pragma once
// Notifications for tests: keeps what was posted and lets the test open one.
#include "services/DesktopNotifications.h"

#include <QFuture>

#include <vector>

namespace sorvaline::testing {

class FakeDesktopNotifications : public DesktopNotifications {
    Q_OBJECT

public:
    using DesktopNotifications::DesktopNotifications;

    std::vector<Message> posted;
    // What post() reports.
    bool shows = true;
    bool service = true;

    bool hasService() const override { return service; }

    QFuture<bool> post(const Message& message) override
    {
        posted.push_back(message);
        return QtFuture::makeReadyFuture(shows);
    }

    // As if the user opened the notification posted at `index`.
    void open(std::size_t index) { Q_EMIT opened(posted.at(index).userInfo); }
};

} // namespace sorvaline::testing
