/*
 * Reads the backup status on demand and lets concurrent askers share one read. current() answers
 * from the kept status, joins the read in flight or starts one, and readInto() fills the shared
 * Read that the askers wait on. forget() drops both the status and the read in flight, so the next
 * asker starts over.
 */
#include "viewmodels/BackupStatusReader.h"

#include "viewmodels/ApplyMessages.h"
#include "vocabulary/ItemSelection.h"
#include "viewmodels/PropertyUpdate.h"

namespace sorvaline {

BackupStatusReader::BackupStatusReader(std::function<QCoro::Task<BackupStatus>()> read, std::function<QDateTime()> now,
                                       QObject* parent)
    : QObject(parent), read_(std::move(read)), now_(std::move(now))
{
    if (!now_)
        now_ = [] { return QDateTime::currentDateTimeUtc(); };
}

QCoro::Task<BackupStatus> BackupStatusReader::current()
{
    if (status_)
        co_return *status_;
    std::shared_ptr<Read> read = inFlight_;
    if (!read) {
        read = std::make_shared<Read>();
        // Stored before the read starts, so an asker that arrives meanwhile joins it.
        inFlight_ = read;
        tasks_.start(readInto(read, read_), "backup status read");
    }
    // Held here: a forget() meanwhile lets go of it.
    const std::shared_ptr<Completion> done(read, &read->done);
    auto waiting = tasks_.guard(done);
    co_await waiting;
    // A read that its batch dropped meanwhile is handed back but not kept.
    if (inFlight_ == read) {
        // The first waiter to get here keeps the value and clears the slot. Later ones find the
        // slot changed and just return the value.
        setStatus(read->value);
        inFlight_.reset();
    }
    co_return read->value;
}

// Static, with its own hold on the Read and a copy of the function, so it touches no member of the
// reader.
QCoro::Task<> BackupStatusReader::readInto(std::shared_ptr<Read> read, std::function<QCoro::Task<BackupStatus>()> reading)
{
    if (reading) {
        QCoro::Task<BackupStatus> answer = reading();
        read->value = co_await answer;
    } else {
        read->value = BackupStatus::notChecked();
    }
    // Comes after the value is set, since completing is what lets the waiters read it.
    read->done.complete();
}

QCoro::Task<> BackupStatusReader::preload(std::vector<ScanItem> items)
{
    if (actionableBytes(items) < backupReminderThreshold || status_)
        co_return;
    QCoro::Task<BackupStatus> reading = current();
    co_await reading;
}

std::optional<QString> BackupStatusReader::reminder(const std::vector<ScanItem>& items) const
{
    if (actionableBytes(items) < backupReminderThreshold || !status_)
        return std::nullopt;
    return reminder(*status_);
}

std::optional<QString> BackupStatusReader::reminder(const BackupStatus& status) const
{
    return backupReminder(status, now_());
}

void BackupStatusReader::forget()
{
    setStatus(std::nullopt);
    inFlight_.reset();
}

void BackupStatusReader::setStatus(std::optional<BackupStatus> status)
{
    if (updateField(status_, std::move(status)))
        Q_EMIT statusChanged();
}

} // namespace sorvaline
