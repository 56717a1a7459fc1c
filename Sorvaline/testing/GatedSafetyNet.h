/*
 * Each operation notes its kind, passes through wait and then works on the lists, so its answer
 * reflects them as they stand at release, not at the call. A waiting call is a record shared by
 * its coroutine and one queue kept in call order. Both release methods pick a record and hand it
 * to open, which stores the failure, if any, and wakes the coroutine. The operation returns that
 * failure before it touches a list. Nothing is locked, so the calls and releases belong on one
 * thread.
 */
#pragma once
// A safety net over lists in memory. With `gated` set every call waits until the test lets it go,
// and only then reads or changes the lists, so a test decides the order in which calls meet the store.
#include "async/Completion.h"
#include "viewmodels/SafetyNetAccessing.h"

#include <QString>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace sorvaline::testing {

class GatedSafetyNet : public SafetyNetAccessing {
public:
    // What the stores hold.
    std::vector<QuarantineEntry> quarantine;
    std::vector<ArchiveEntry> archives;
    // Only the expired purge looks at this; when false it answers with no report and leaves the
    // list alone.
    bool hasQuarantineManifest = true;
    // Every quarantine read fails with this, when set.
    std::optional<ActionFailure> quarantineReadFailure;
    // Read once as a call is made. Clearing it later does not let go the calls already waiting.
    bool gated = true;
    // Every call, by kind ("quarantine", "archives", "restore", "restoreArchive", "purgeExpired",
    // "purgeAll", "purgeEntries"), in the order made.
    QStringList calls;
    // Filled before the wait, so a test can see the ids while the call is pending, and also when
    // it is released with a failure.
    std::vector<QSet<QUuid>> purgedIDs;
    // The expired purge removes these ids.
    QSet<QUuid> expired;

    // Counts calls still held; released calls have left the queue and ungated ones never enter it.
    int waiting(const QString& kind) const
    {
        return int(std::count_if(pending_.begin(), pending_.end(), [&](const auto& call) { return call->kind == kind; }));
    }
    // Lets the oldest waiting call of the kind go; with a failure it fails with it instead of acting.
    void release(const QString& kind, std::optional<ActionFailure> failure = std::nullopt)
    {
        const auto found =
            std::find_if(pending_.begin(), pending_.end(), [&](const auto& call) { return call->kind == kind; });
        // With no such call waiting this does nothing, so a test that depends on the release
        // should check waiting first.
        if (found != pending_.end())
            open(found, std::move(failure));
    }
    // Lets the newest waiting call of the kind go.
    void releaseNewest(const QString& kind)
    {
        const auto found =
            std::find_if(pending_.rbegin(), pending_.rend(), [&](const auto& call) { return call->kind == kind; });
        // A reverse iterator's base is one place past its element, so it is advanced once before
        // converting. If the match is at index 1 of three calls, found.base() is index 2 and
        // std::next(found).base() is index 1, the one to open.
        if (found != pending_.rend())
            open(std::next(found).base(), std::nullopt);
    }

    QCoro::Task<Attempt<std::vector<QuarantineEntry>>> quarantineEntries() override
    {
        // The task runs at once up to its first suspension, so the kind is in `calls` by the time
        // the caller gets the task back.
        auto waiting = wait(QStringLiteral("quarantine"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<std::vector<QuarantineEntry>>(*failure);
        // Read after the release, so a test may set or clear it while the call waits. A failure
        // given to release wins over it.
        if (quarantineReadFailure)
            co_return Attempt<std::vector<QuarantineEntry>>(*quarantineReadFailure);
        co_return Attempt<std::vector<QuarantineEntry>>(quarantine);
    }
    QCoro::Task<Attempt<std::vector<ArchiveEntry>>> archiveEntries() override
    {
        auto waiting = wait(QStringLiteral("archives"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<std::vector<ArchiveEntry>>(*failure);
        co_return Attempt<std::vector<ArchiveEntry>>(archives);
    }
    QCoro::Task<Attempt<QuarantineRestoreReport>> restoreQuarantineEntry(QUuid id) override
    {
        auto waiting = wait(QStringLiteral("restore"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<QuarantineRestoreReport>(*failure);
        const auto found = std::find_if(quarantine.begin(), quarantine.end(), [&](const auto& e) { return e.id == id; });
        // An id that left the list while the call waited also ends here, as when two restores of
        // one entry are released in turn.
        if (found == quarantine.end())
            co_return Attempt<QuarantineRestoreReport>(QuarantineError(QuarantineError::Kind::entryNotFound));
        quarantine.erase(found);
        co_return Attempt<QuarantineRestoreReport>(QuarantineRestoreReport{id, {}});
    }
    QCoro::Task<Attempt<ArchiveRestoreReport>> restoreArchiveEntry(QUuid id) override
    {
        auto waiting = wait(QStringLiteral("restoreArchive"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<ArchiveRestoreReport>(*failure);
        // Unlike the quarantine restore, an unknown id still succeeds and changes nothing.
        std::erase_if(archives, [&](const auto& e) { return e.id == id; });
        co_return Attempt<ArchiveRestoreReport>(ArchiveRestoreReport{id, {}, std::nullopt});
    }
    QCoro::Task<Attempt<std::optional<QuarantinePurgeReport>>> purgeExpiredEntries() override
    {
        auto waiting = wait(QStringLiteral("purgeExpired"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<std::optional<QuarantinePurgeReport>>(*failure);
        if (!hasQuarantineManifest)
            co_return Attempt<std::optional<QuarantinePurgeReport>>(std::optional<QuarantinePurgeReport>{});
        co_return Attempt<std::optional<QuarantinePurgeReport>>(std::optional<QuarantinePurgeReport>(removing(expired)));
    }
    QCoro::Task<Attempt<QuarantinePurgeReport>> purgeAllEntries() override
    {
        auto waiting = wait(QStringLiteral("purgeAll"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<QuarantinePurgeReport>(*failure);
        // Takes ids whatever the entry's state; removing then applies its state filter, so some
        // entries can survive this purge.
        QSet<QUuid> all;
        for (const auto& entry : quarantine)
            all.insert(entry.id);
        co_return Attempt<QuarantinePurgeReport>(removing(all));
    }
    QCoro::Task<Attempt<QuarantinePurgeReport>> purgeEntries(QSet<QUuid> ids) override
    {
        purgedIDs.push_back(ids);
        auto waiting = wait(QStringLiteral("purgeEntries"));
        const auto failure = co_await waiting;
        if (failure)
            co_return Attempt<QuarantinePurgeReport>(*failure);
        co_return Attempt<QuarantinePurgeReport>(removing(ids));
    }

private:
    struct Call {
        QString kind;
        Completion opened;
        std::optional<ActionFailure> failure;
    };
    using Pending = std::deque<std::shared_ptr<Call>>;

    void open(Pending::iterator position, std::optional<ActionFailure> failure)
    {
        auto call = *position;
        // Leaves the queue before it is completed, since a coroutine resumed by the completion may
        // add or release calls and so invalidate the position. The local share keeps the record
        // alive after the erase.
        pending_.erase(position);
        // Must be set before complete, as the woken coroutine reads it.
        call->failure = std::move(failure);
        call->opened.complete();
    }

    QCoro::Task<std::optional<ActionFailure>> wait(QString kind)
    {
        calls.append(kind);
        // Ungated calls do not suspend here, so the operation goes straight on to the lists.
        if (!gated)
            co_return std::nullopt;
        auto call = std::make_shared<Call>();
        call->kind = kind;
        pending_.push_back(call);
        // The coroutine's own share keeps the record valid once open has dropped it from the
        // queue.
        co_await call->opened;
        co_return call->failure;
    }

    // Removes the committed entries among the ids, and those whose purge began, the way the store's purge does.
    QuarantinePurgeReport removing(const QSet<QUuid>& ids)
    {
        QuarantinePurgeReport report;
        std::vector<QuarantineEntry> kept;
        for (auto& entry : quarantine) {
            // An entry in another state stays even when its id is asked for. With a committed
            // entry of 10 bytes and one of 20 in such a state, both named, freedBytes is 10 and
            // the second is kept.
            if ((entry.state == QuarantineEntryState::committed || entry.state == QuarantineEntryState::purging)
                && ids.contains(entry.id)) {
                report.freedBytes += entry.bytes;
                report.removedEntryIDs.push_back(entry.id);
            } else {
                kept.push_back(std::move(entry));
            }
        }
        // The loop moved the kept entries out, so the list must be replaced before anyone reads it
        // again; their order is preserved.
        quarantine = std::move(kept);
        return report;
    }

    Pending pending_;
};

} // namespace sorvaline::testing
