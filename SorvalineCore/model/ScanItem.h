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

// What the file system called a location when the scan saw it: its device and inode.
struct ScannedEntry {
    std::int64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const ScannedEntry&) const = default;
};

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
    // One per URL once the scan recorded them (none where nothing stood); empty when never recorded.
    // A removal acts only on the very entries recorded here.
    std::vector<std::optional<ScannedEntry>> scannedAs;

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
