/*
 * Converts the reasons to their raw strings and JSON and back. rawValue holds the only table of
 * names; the reverse lookup searches it, and the JSON functions build on both, so the directions
 * cannot drift apart.
 */
#include "model/NotShownReason.h"

namespace sorvaline {

QString rawValue(NotShownReason reason)
{
    // Without a default, compilers can warn when a new reason has no case; a value outside the
    // enumeration falls through to a null string.
    switch (reason) {
    case NotShownReason::fullDiskAccessOff: return QStringLiteral("fullDiskAccessOff");
    case NotShownReason::adminOnlyFolders: return QStringLiteral("adminOnlyFolders");
    case NotShownReason::recoveryNotMeasured: return QStringLiteral("recoveryNotMeasured");
    case NotShownReason::otherUsers: return QStringLiteral("otherUsers");
    case NotShownReason::fileSystemReserve: return QStringLiteral("fileSystemReserve");
    case NotShownReason::overheadAndCopies: return QStringLiteral("overheadAndCopies");
    }
    return {};
}

std::optional<NotShownReason> notShownReasonFromRaw(const QString& raw)
{
    // Only reasons listed in allNotShownReasons can be read back, so a new one must be added there
    // as well as to rawValue.
    for (NotShownReason reason : allNotShownReasons) {
        if (rawValue(reason) == raw)
            return reason;
    }
    return std::nullopt;
}

QJsonValue toJson(NotShownReason reason) { return rawValue(reason); }

std::expected<NotShownReason, QString> notShownReasonFromJson(const QJsonValue& json)
{
    if (!json.isString())
        return std::unexpected(QStringLiteral("Expected to decode a string for the reason but found another value."));
    if (auto reason = notShownReasonFromRaw(json.toString()))
        return *reason;
    return std::unexpected(
        QStringLiteral("Cannot initialize NotShownReason from invalid String value %1").arg(json.toString()));
}

} // namespace sorvaline
