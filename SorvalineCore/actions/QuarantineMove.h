#pragma once
// One file or folder of a quarantine entry: where it was and where it lies in the quarantine.
#include <QJsonObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <optional>

namespace sorvaline {

struct QuarantineMove {
    std::filesystem::path original;
    std::filesystem::path stored;
    // Both set or both absent; they let a disk that was mounted elsewhere be recognised.
    std::optional<QString> volumeUUID;
    std::optional<std::filesystem::path> volumeRoot;

    // Absent optionals are left out, never written as null.
    QJsonObject toJson() const;
    static std::expected<QuarantineMove, QString> fromJson(const QJsonValue& json);

    bool operator==(const QuarantineMove&) const = default;
};

} // namespace sorvaline
