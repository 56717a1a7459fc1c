#pragma once
// What the application can still get back after a cleanup: the quarantine and archive entries, their
// restore and the quarantine purges. The stores behind it stay out of sight.
#include "actions/ArchiveEntry.h"
#include "actions/ArchiveRestoreReport.h"
#include "actions/QuarantineEntry.h"
#include "actions/QuarantinePurgeReport.h"
#include "actions/QuarantineRestoreReport.h"
#include "vocabulary/ActionFailure.h"

#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <vector>

namespace sorvaline {

class SafetyNetAccessing {
public:
    virtual ~SafetyNetAccessing() = default;

    virtual QCoro::Task<Attempt<std::vector<QuarantineEntry>>> quarantineEntries() = 0;
    virtual QCoro::Task<Attempt<std::vector<ArchiveEntry>>> archiveEntries() = 0;
    virtual QCoro::Task<Attempt<QuarantineRestoreReport>> restoreQuarantineEntry(QUuid id) = 0;
    virtual QCoro::Task<Attempt<ArchiveRestoreReport>> restoreArchiveEntry(QUuid id) = 0;
    // None when nothing was ever quarantined.
    virtual QCoro::Task<Attempt<std::optional<QuarantinePurgeReport>>> purgeExpiredEntries() = 0;
    // An empty report when nothing was ever quarantined.
    virtual QCoro::Task<Attempt<QuarantinePurgeReport>> purgeAllEntries() = 0;
    // Only the listed entries: what the user agreed to empty, not what arrived since. An empty report
    // when nothing was ever quarantined.
    virtual QCoro::Task<Attempt<QuarantinePurgeReport>> purgeEntries(QSet<QUuid> ids) = 0;
};

} // namespace sorvaline
