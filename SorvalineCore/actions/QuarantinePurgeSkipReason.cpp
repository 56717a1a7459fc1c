/*
 * Translates purge skip reasons to fixed text names and back, and to the sentences shown to the
 * user.
 */
#include "actions/QuarantinePurgeSkipReason.h"

#include "texts/CopyActions.h"

namespace sorvaline {

QString rawValue(QuarantinePurgeSkipReason reason)
{
    // There is no default case, so compilers that check enum switches can warn when a new reason
    // lacks a name.
    switch (reason) {
    case QuarantinePurgeSkipReason::diskNotConnected: return QStringLiteral("diskNotConnected");
    case QuarantinePurgeSkipReason::rootUnusable: return QStringLiteral("rootUnusable");
    case QuarantinePurgeSkipReason::outsideQuarantine: return QStringLiteral("outsideQuarantine");
    case QuarantinePurgeSkipReason::deleteFailed: return QStringLiteral("deleteFailed");
    case QuarantinePurgeSkipReason::invalidEntry: return QStringLiteral("invalidEntry");
    }
    return {};
}

std::optional<QuarantinePurgeSkipReason> quarantinePurgeSkipReasonFromRaw(const QString& raw)
{
    // Looks each reason up through rawValue, so the two directions cannot disagree, but a new
    // reason is found only once it is in the array too. The match is exact: "deleteFailed" is
    // found, "DeleteFailed" gives none.
    for (QuarantinePurgeSkipReason reason : allQuarantinePurgeSkipReasons) {
        if (rawValue(reason) == raw)
            return reason;
    }
    return std::nullopt;
}

QString message(QuarantinePurgeSkipReason reason)
{
    switch (reason) {
    case QuarantinePurgeSkipReason::diskNotConnected: return Copy::diskFilesNotConnectedEntry();
    case QuarantinePurgeSkipReason::rootUnusable: return Copy::quarantineFolderDiskCannotUsed();
    case QuarantinePurgeSkipReason::outsideQuarantine: return Copy::pathQuarantineListOutsideQuarantine();
    case QuarantinePurgeSkipReason::deleteFailed: return Copy::oneFileQuarantineCould();
    case QuarantinePurgeSkipReason::invalidEntry: return Copy::entryListsNoFiles();
    }
    return {};
}

} // namespace sorvaline
