#pragma once
// Why part of the disk cannot be shown in the accounting; the declaration order is the order shown.
#include <QJsonValue>
#include <QString>

#include <array>
#include <expected>
#include <optional>

namespace sorvaline {

// fileSystemReserve: the blocks the file system keeps free for the administrator (Linux's ext file systems).
enum class NotShownReason {
    fullDiskAccessOff,
    adminOnlyFolders,
    recoveryNotMeasured,
    otherUsers,
    fileSystemReserve,
    overheadAndCopies
};

inline constexpr std::array<NotShownReason, 6> allNotShownReasons = {
    NotShownReason::fullDiskAccessOff, NotShownReason::adminOnlyFolders, NotShownReason::recoveryNotMeasured,
    NotShownReason::otherUsers,        NotShownReason::fileSystemReserve, NotShownReason::overheadAndCopies};

QString rawValue(NotShownReason reason);
// Exact, case-sensitive match of a raw value; anything else is none.
std::optional<NotShownReason> notShownReasonFromRaw(const QString& raw);

// Coded as its raw string.
QJsonValue toJson(NotShownReason reason);
std::expected<NotShownReason, QString> notShownReasonFromJson(const QJsonValue& json);

} // namespace sorvaline
