#pragma once
// A standing order for the daily cleanup: items of these sources, unused for at least so many days and at
// least so large, may be cleaned without asking. Every rule that exists is valid: both ways of making one
// (make and fromJson) refuse an empty source set, idle days outside 7...365 and a negative byte count.
#include "model/SourceID.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>
#include <set>

namespace sorvaline {

class CleanupRule {
public:
    static constexpr std::int64_t shortestIdleDays = 7;
    static constexpr std::int64_t longestIdleDays = 365;

    static std::optional<CleanupRule> make(QUuid id, std::set<SourceID> sources, std::int64_t minimumIdleDays,
                                           std::int64_t minimumBytes);

    const QUuid& id() const { return id_; }
    const std::set<SourceID>& sources() const { return sources_; }
    std::int64_t minimumIdleDays() const { return minimumIdleDays_; }
    std::int64_t minimumBytes() const { return minimumBytes_; }

    // Keys "id", "sources", "minimumIdleDays", "minimumBytes"; the id in its 36-character form.
    QJsonObject toJson() const;
    // A missing key or a wrong type gives the decoder's usual message; a broken rule "Invalid cleanup rule".
    static std::expected<CleanupRule, QString> fromJson(const QJsonValue& json);

    bool operator==(const CleanupRule&) const = default;

private:
    CleanupRule() = default;

    QUuid id_;
    std::set<SourceID> sources_;
    std::int64_t minimumIdleDays_ = shortestIdleDays;
    std::int64_t minimumBytes_ = 0;
};

} // namespace sorvaline
