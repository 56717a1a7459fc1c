#pragma once
// One quarantined item: which item it was, when it moved, and where each of its files went.
#include "actions/QuarantineEntryState.h"
#include "actions/QuarantineMove.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <vector>

namespace sorvaline {

struct QuarantineEntry {
    QUuid id;
    QString itemID;
    QString title;
    QDateTime movedAt; // whole seconds, UTC
    std::int64_t bytes = 0;
    std::vector<QuarantineMove> moves;
    QuarantineEntryState state = QuarantineEntryState::pending;

    // The entry's id as it names its folder: canonical, upper-case, without braces.
    QString idText() const;

    QJsonObject toJson() const;
    static std::expected<QuarantineEntry, QString> fromJson(const QJsonValue& json);

    bool operator==(const QuarantineEntry&) const = default;
};

} // namespace sorvaline
