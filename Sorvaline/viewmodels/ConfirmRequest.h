#pragma once
// A pending apply that needs the user's explicit consent; at most one exists at a time.
#include "model/ScanItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorvaline {

struct ConfirmRequest {
    QString id = QStringLiteral("confirm");
    std::vector<ScanItem> items;        // in the order the apply received them
    std::vector<ScanItem> irreversible; // never empty
    std::optional<QString> backupReminder;

    bool operator==(const ConfirmRequest&) const = default;
};

} // namespace sorvaline
