#pragma once
// The backup status an apply's reminder is worded from: read at most once at a time, shared by every
// asker, kept until the batch that used it ends. GUI thread only.
#include <QDateTime>
#include <QObject>
#include <QString>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/Completion.h"
#include "async/OwnedTasks.h"
#include "model/ScanItem.h"
#include "monitor/BackupStatus.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class BackupStatusReader : public QObject {
    Q_OBJECT

public:
    // `read` never fails (an unknown status is notChecked); none: notChecked.
    BackupStatusReader(std::function<QCoro::Task<BackupStatus>()> read, std::function<QDateTime()> now,
                       QObject* parent = nullptr);

    const std::optional<BackupStatus>& status() const { return status_; }
    // The kept status, else the one read in flight, else a new read.
    QCoro::Task<BackupStatus> current();
    // Reads ahead for items large enough to need the reminder.
    QCoro::Task<> preload(std::vector<ScanItem> items);
    // The reminder for items large enough, from the kept status; none before it is read.
    std::optional<QString> reminder(const std::vector<ScanItem>& items) const;
    std::optional<QString> reminder(const BackupStatus& status) const;
    // The batch ended: the next apply reads afresh, and a read still in flight is not kept.
    void forget();

Q_SIGNALS:
    void statusChanged();

private:
    struct Read {
        Completion done;
        BackupStatus value;
    };
    static QCoro::Task<> readInto(std::shared_ptr<Read> read, std::function<QCoro::Task<BackupStatus>()> reading);
    void setStatus(std::optional<BackupStatus> status);

    std::function<QCoro::Task<BackupStatus>()> read_;
    std::function<QDateTime()> now_;
    std::optional<BackupStatus> status_;
    std::shared_ptr<Read> inFlight_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
