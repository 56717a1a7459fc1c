#pragma once
// The one error of the quarantine store. The payloads are for callers and logs; the description
// never shows them.
#include "actions/QuarantinePurgeReport.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace sorvaline {

struct QuarantineError {
    enum class Kind {
        // with path
        sourceMissing,
        protectedPath,
        overlapsQuarantineRoot,
        overlappingPaths,
        differentVolume,
        rootUnavailable,
        diskNotConnected,
        diskFull,
        moveFailed, // with path and code
        rollbackFailed,
        restoreTargetExists,
        restoreTargetRefused,
        storedMissing,
        storedOutsideQuarantine,
        movedButNotRecorded,
        restoreFolderFailed,
        manifestSaveFailed, // with the purge report
        // without payload
        itemLocked,
        notQuarantineAction,
        noFiles,
        entryNotFound,
        entryNotRestorable,
        manifestUnreadable,
        manifestWriteFailed,
        invalidAge,
    };

    Kind kind = Kind::manifestUnreadable;
    QString path;
    qint32 code = 0; // POSIX error number of moveFailed
    QuarantinePurgeReport report;

    QuarantineError() = default;
    QuarantineError(Kind kind, QString path = {}, qint32 code = 0) : kind(kind), path(std::move(path)), code(code) {}

    static QuarantineError manifestSaveFailed(QuarantinePurgeReport report)
    {
        QuarantineError error(Kind::manifestSaveFailed);
        error.report = std::move(report);
        return error;
    }

    // The user-facing sentence of the case, in the user's language.
    QString description() const;

    bool operator==(const QuarantineError&) const = default;
};

} // namespace sorvaline
