#pragma once
// Whether monitoring is on and the hour of its daily check, as read at each decision.
namespace sorvaline {

struct MonitorSettings {
    bool enabled = false;
    int hour = 10;

    bool operator==(const MonitorSettings&) const = default;
};

} // namespace sorvaline
