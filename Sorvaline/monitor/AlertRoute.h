#pragma once
// Where a monitoring alert leads when the user follows it, and an alert together with that place.
#include "model/SourceID.h"
#include "monitor/Alert.h"
#include "shell/SidebarSection.h"

#include <QString>

#include <optional>

namespace sorvaline {

struct AlertRoute {
    std::optional<SourceID> source;
    std::optional<QString> itemID;
    std::optional<SidebarSection> screen;

    bool operator==(const AlertRoute&) const = default;
};

struct RoutedAlert {
    Alert alert;
    AlertRoute route;

    bool operator==(const RoutedAlert&) const = default;
};

} // namespace sorvaline
