#pragma once
// The safety net over the application's real quarantine and archive stores. Lists and purges look for
// a store's manifest first, so a machine that never quarantined or archived anything builds no store
// for them; restores always build it. Store work runs on the given pool, never on the GUI thread.
// Every restore and purge is announced on `changes`, when given, whatever its outcome.
#include "vocabulary/AppEnvironment.h"
#include "viewmodels/SafetyNetAccessing.h"
#include "viewmodels/SafetyNetChanges.h"

#include <QPointer>
#include <QThreadPool>

namespace sorvaline {

class LiveSafetyNet : public SafetyNetAccessing {
public:
    // The age, in days, after which the expired purge removes an entry.
    static constexpr int retentionDays = 7;

    LiveSafetyNet(AppEnvironment environment, QThreadPool* pool, QPointer<SafetyNetChanges> changes = {});

    QCoro::Task<Attempt<std::vector<QuarantineEntry>>> quarantineEntries() override;
    QCoro::Task<Attempt<std::vector<ArchiveEntry>>> archiveEntries() override;
    QCoro::Task<Attempt<QuarantineRestoreReport>> restoreQuarantineEntry(QUuid id) override;
    QCoro::Task<Attempt<ArchiveRestoreReport>> restoreArchiveEntry(QUuid id) override;
    QCoro::Task<Attempt<std::optional<QuarantinePurgeReport>>> purgeExpiredEntries() override;
    QCoro::Task<Attempt<QuarantinePurgeReport>> purgeAllEntries() override;
    QCoro::Task<Attempt<QuarantinePurgeReport>> purgeEntries(QSet<QUuid> ids) override;

private:
    AppEnvironment environment_;
    QThreadPool* pool_;
    QPointer<SafetyNetChanges> changes_;
};

} // namespace sorvaline
