#pragma once
// One thing on disk that a scan source reports, and the record every later stage works on.
#include "model/ActionKind.h"
#include "model/Bucket.h"
#include "model/Explanation.h"
#include "model/SafetyLevel.h"
#include "model/SourceID.h"
#include "model/WorktreeOrigin.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct ScanItem {
    QString id;
    SourceID source = SourceID::claudeCode;
    QString title;
    std::vector<std::filesystem::path> urls;
    std::int64_t size = 0;
    std::optional<QDateTime> lastTouched;
    SafetyLevel safety = SafetyLevel::green;
    ActionKind action = ActionKind::showOnly();
    bool irreversible = false;
    Explanation explanation;
    std::optional<QString> lockReason;
    std::optional<QString> alternativeGroup;
    std::optional<WorktreeOrigin> origin;

    ScanItem withOrigin(std::optional<WorktreeOrigin> newOrigin) const
    {
        ScanItem copy = *this;
        copy.origin = newOrigin;
        return copy;
    }

    // Which kind of space the item is; only the action decides. None for snapshots and unknown patterns.
    std::optional<Bucket> bucket() const;
    // The deletion of a local snapshot: a command whose program is tmutil.
    bool isLocalSnapshot() const;

    QJsonObject toJson() const;
    static std::expected<ScanItem, QString> fromJson(const QJsonValue& json);

    bool operator==(const ScanItem&) const = default;
};

} // namespace sorvaline
