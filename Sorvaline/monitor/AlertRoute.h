#pragma once
// Where a monitoring alert leads when the user follows it, and an alert together with that place.
#include "model/SourceID.h"
#include "monitor/Alert.h"
#include "vocabulary/SidebarSection.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace sorvaline {

struct AlertRoute {
    std::optional<SourceID> source;
    std::optional<QString> itemID;
    std::optional<SidebarSection> screen;

    // The route as a notification carries it: "source", "item" and "screen", each a text, each only
    // when present.
    QVariantMap userInfo() const;
    // A screen wins over a source; anything that is not a known name in a text counts as absent.
    static AlertRoute fromUserInfo(const QVariantMap& userInfo);

    bool operator==(const AlertRoute&) const = default;
};

struct RoutedAlert {
    Alert alert;
    AlertRoute route;

    bool operator==(const RoutedAlert&) const = default;
};

} // namespace sorvaline
