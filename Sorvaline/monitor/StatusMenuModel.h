#pragma once
// What the tray menu shows, decided apart from any widget: the state it is built from, the ordered
// lines that state turns into, and the two facts of its header.
#include "monitor/AlertRoute.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

struct StatusMenuEntry {
    struct Alert {
        QString title;
        AlertRoute route;
        bool operator==(const Alert&) const = default;
    };
    struct CheckNow {
        bool enabled = false;
        bool operator==(const CheckNow&) const = default;
    };
    struct Separator {
        bool operator==(const Separator&) const = default;
    };
    struct OpenWindow {
        bool operator==(const OpenWindow&) const = default;
    };
    struct Quit {
        bool operator==(const Quit&) const = default;
    };

    std::variant<Alert, CheckNow, Separator, OpenWindow, Quit> value;

    bool operator==(const StatusMenuEntry&) const = default;

    // Absent only for the separator; fixed titles are looked up on every call.
    std::optional<QString> title() const;
};

struct StatusMenuState {
    std::optional<QDateTime> lastCheck;
    std::optional<std::int64_t> reclaimableBytes;
    std::vector<RoutedAlert> alerts;
    bool canCheckNow = false;

    bool operator==(const StatusMenuState&) const = default;

    // At most three alerts, then always separator, Check Now, Open Window and Quit.
    std::vector<StatusMenuEntry> entries() const;

    // "Last check: %@" around the relative wording of lastCheck seen from now, in the current locale.
    static QString lastCheckText(const QDateTime& lastCheck, const QDateTime& now);
};

struct StatusMenuHeader {
    QString lastCheck;
    std::optional<std::int64_t> reclaimable;

    bool operator==(const StatusMenuHeader&) const = default;
};

// What the tray menu may ask of the application; every closure runs on the GUI thread.
struct StatusMenuActions {
    std::function<StatusMenuState()> state;
    std::function<QDateTime()> now;
    std::function<void()> checkNow;
    std::function<void(const AlertRoute&)> open;
    std::function<void()> openWindow;
};

} // namespace sorvaline
