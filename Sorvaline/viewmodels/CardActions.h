#pragma once
// The cleanup cards' side of applying: a card lifted, confirmed, run item by item through the shared
// batch, finished or failed, and undone from the safety net. GUI thread only.
#include <QObject>
#include <QString>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/OwnedTasks.h"
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "viewmodels/ApplyBatch.h"
#include "viewmodels/BackupStatusReader.h"
#include "viewmodels/CardJob.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/CardRun.h"
#include "viewmodels/ConfirmKind.h"
#include "viewmodels/SafetyNetAccessing.h"
#include "viewmodels/ScanViewModel.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#endif

namespace sorvaline {

class CardActions : public QObject {
    Q_OBJECT

public:
    // What the cards ask of the action view model around them.
    struct Host {
        // Anything at all going on: a batch, a preparation, a question, a busy card.
        std::function<bool()> isBusy;
        // Deselects the items whose rows are done.
        std::function<void(const std::vector<ScanItem>&)> removeDoneFromSelection;
    };

    // Without a safety net, cards cannot be undone.
    CardActions(ScanViewModel& scan, ApplyBatch& batch, BackupStatusReader& backup,
                std::shared_ptr<SafetyNetAccessing> safetyNet, Host host, QObject* parent = nullptr);

    const std::map<CardKey, CardPhase>& phases() const { return phases_; }
    const std::map<CardKey, QString>& backupReminders() const { return backupReminders_; }
    const std::map<CardKey, CardJob>& jobs() const { return jobs_; }
    CardPhase phase(const CardKey& key) const;
    bool anyBusy() const;

    QCoro::Task<> trash(CardKey key, std::vector<ScanItem> items);
    void cancel(const CardKey& key);
    QCoro::Task<> confirm(CardKey key, ConfirmKind kind);
    QCoro::Task<> undo(CardKey key);
    // Lifted or confirming cards whose items the report no longer holds fall back.
    void refresh(const ScanReport& report);

Q_SIGNALS:
    void phasesChanged();
    void backupRemindersChanged();

private:
    void send(const CardEvent& event, const CardKey& key);
    void setPhase(const CardKey& key, CardPhase phase);
    QCoro::Task<> prepare(CardKey key, std::vector<ScanItem> items);
    QCoro::Task<> run(CardKey key, ConfirmKind kind, std::vector<ScanItem> kept, std::vector<ScanItem> changed);
    void tally(const ItemStep& step, const ScanItem& item, const CardKey& key, CardRun& run);
    void finish(const CardKey& key, const CardRun& run, const std::vector<ScanItem>& items);
    void removeJob(const CardKey& key);
    void removeReminder(const CardKey& key);

    ScanViewModel& scan_;
    ApplyBatch& batch_;
    BackupStatusReader& backup_;
    std::shared_ptr<SafetyNetAccessing> safetyNet_;
    Host host_;
    std::map<CardKey, CardPhase> phases_;
    std::map<CardKey, QString> backupReminders_;
    std::map<CardKey, CardJob> jobs_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
